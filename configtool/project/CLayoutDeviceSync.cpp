/*
 * Loads the device rows into a hash, then copies the layout from a pull parser to a stream writer
 * and swaps the attributes of matching device elements on the way. rewrite() drives the fixed
 * order: rows, streaming into a temporary file, a second parse of that file, replacement of the
 * original. copyToken() and writeStart() share the depth counters and the stack of open zones,
 * which stream() resets for each run. stream(), loadsWithinLimits() and replaceFile() hand a
 * problem text up for rewrite() to log.
 */
#include "CLayoutDeviceSync.h"

#include "CConfig.h"
#include "CMessageSink.h"
#include "CXmlFeed.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QVariant>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>

namespace {

// Fills up with zeros on the left and never cuts: at width 3 "7" becomes "007", "1234" stays as it
// is and an empty text becomes "000".
QString padded(const QString &text, int width)
{
    return text.rightJustified(width, QLatin1Char('0'));
}

// The parts are compared as text, not as numbers: controller 1, loop 2, one-code 15 give "1_2_15",
// which a layout attribute written "015" does not match.
QString deviceKey(const QString &controller, const QString &loop, const QString &oneCode)
{
    return controller + QLatin1Char('_') + loop + QLatin1Char('_') + oneCode;
}

// The progress of one rewrite, in steps of the file read; the dialog cannot
// be cancelled (a rewrite half done would leave the old file anyway).
class CRewriteProgress
{
public:
    CRewriteProgress()
    {
        // Without a widget application there is no dialog, and show() then does nothing.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        m_dialog = std::make_unique<QProgressDialog>(CLayoutDeviceSync::tr("正在处理"), QString(), 0, kSteps);
        m_dialog->setWindowTitle(CLayoutDeviceSync::tr("更新Config.xml"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setCancelButton(nullptr);
        m_dialog->setMinimumDuration(0);
        m_dialog->show();
    }

    void show(qint64 done, qint64 size)
    {
        // 1,000 of 4,000 bytes give step 125. The value stops at 499, as a progress dialog resets
        // and hides itself on reaching its maximum. With a modal dialog setValue() also handles
        // pending events, so other code of the program can run in the middle of a rewrite.
        if (m_dialog && size > 0)
            m_dialog->setValue(int(qMin<qint64>(kSteps - 1, done * kSteps / size)));
    }

private:
    static constexpr int kSteps = 500;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

CLayoutDeviceSync::CLayoutDeviceSync(const QSqlDatabase &database, int width, const CXmlLimits &limits)
    : m_database(database), m_nWidth(width), m_limits(limits)
{
}

// The key carries no type, so a row of type 0 and one of type 1 with the same three numbers share
// one entry.
bool CLayoutDeviceSync::readRows()
{
    // A later row of the same controller, loop and one-code wins, as the
    // rows are applied in the order the database gives them.
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select ControllerID, LoopId, DevOneCode, zoneno, ZoneLocalNo, "
                                   "DeviceType, Description from DeviceInfo where type = 0 or type = 1"))) {
        qWarning().noquote() << "layout sync: device rows cannot be read:" << query.lastError().text();
        return false;
    }
    // Emptied after the query has succeeded, so that a second rewrite with the same object does
    // not apply rows deleted since.
    m_rows.clear();
    while (query.next()) {
        m_rows.insert(deviceKey(query.value(0).toString(), query.value(1).toString(), query.value(2).toString()),
                      DeviceRow{query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                                query.value(6).toString()});
    }
    return true;
}

bool CLayoutDeviceSync::rewrite(const QString &path)
{
    if (!readRows())
        return false;
    QFile source(path);
    // Created in the layout's own directory and removed when this object goes out of scope,
    // whichever way the method returns.
    QTemporaryFile staged(QFileInfo(path).absolutePath() + QStringLiteral("/.config.xml.XXXXXX"));
    QString problem;
    if (!source.open(QIODevice::ReadOnly))
        problem = QStringLiteral("cannot open: ") + source.errorString();
    else if (!staged.open())
        problem = QStringLiteral("cannot write beside it: ") + staged.errorString();
    // An empty problem means that both files are open; otherwise nothing is streamed.
    bool read = problem.isEmpty() && stream(&source, &staged, &problem);
    // The text written must load again wherever a layout is read.
    read = read && staged.flush() && staged.seek(0) && loadsWithinLimits(&staged, m_limits, &problem);
    if (!read) {
        qWarning().noquote() << "layout sync: not rewritten:" << path << problem;
        return false;
    }
    // The check has read the staged text to its end, so it is rewound before it is copied.
    if (staged.seek(0) && replaceFile(&staged, path, &problem))
        return true;
    qWarning().noquote() << "layout sync: cannot write" << path << problem;
    CMessageSink::information(nullptr, tr("提示："), tr("无法写入xml配置文件！"), tr("确定"));
    return false;
}

bool CLayoutDeviceSync::stream(QIODevice *source, QIODevice *target, QString *problem)
{
    QXmlStreamReader reader;
    // Names are kept whole, as every reader of the file reads them.
    reader.setNamespaceProcessing(false);
    CXmlFeed feed(&reader, source, m_limits);
    QXmlStreamWriter writer(target);
    writer.setCodec("UTF-8");
    // The state of an earlier run, perhaps one that broke off inside a zone, must not leak into
    // this one.
    m_nDepth = 0;
    m_nProjectDepth = 0;
    m_bProjectDone = false;
    m_zoneDepths.clear();
    CRewriteProgress progress;
    const qint64 size = source->size();
    while (!reader.atEnd()) {
        feed.next();
        // The token is invalid after an error, so the loop ends before it can be copied; the error
        // is reported below.
        if (reader.hasError())
            break;
        if (!copyToken(reader, writer, problem))
            return false;
        // copyToken() has already counted this element. Updating for the three outer levels keeps
        // a layout with many devices from redrawing the dialog for each of them.
        if (reader.tokenType() == QXmlStreamReader::StartElement && m_nDepth <= 3)
            progress.show(source->pos(), size);
    }
    if (reader.hasError()) {
        *problem = QStringLiteral("line %1, column %2: %3")
                       .arg(reader.lineNumber())
                       .arg(reader.columnNumber() + 1)
                       .arg(reader.errorString());
        return false;
    }
    // The writer remembers a failed write to its device; what is still buffered then is tested by
    // the flush in rewrite().
    if (writer.hasError()) {
        *problem = QStringLiteral("writing failed");
        return false;
    }
    return true;
}

// Writes the reader's current token to the writer and keeps the depth state in step with it. False
// stops the rewrite, with the reason in problem.
bool CLayoutDeviceSync::copyToken(QXmlStreamReader &reader, QXmlStreamWriter &writer, QString *problem)
{
    switch (reader.tokenType()) {
    // The declaration is written afresh: the output is UTF-8, whatever encoding the source was in.
    case QXmlStreamReader::StartDocument:
        writer.writeStartDocument(QStringLiteral("1.0"));
        return true;
    case QXmlStreamReader::EndDocument:
        writer.writeEndDocument();
        return true;
    case QXmlStreamReader::StartElement:
        writeStart(reader, writer);
        return true;
    // m_nDepth is still the depth of the element being closed, so both comparisons must come
    // before it is decremented. Zones can nest, hence a stack: closing the inner one leaves the
    // outer open. A project depth of 0 means none is open and matches no element, as depths start
    // at 1.
    case QXmlStreamReader::EndElement:
        if (!m_zoneDepths.isEmpty() && m_zoneDepths.last() == m_nDepth)
            m_zoneDepths.removeLast();
        if (m_nDepth == m_nProjectDepth) {
            m_nProjectDepth = 0;
            m_bProjectDone = true;
        }
        --m_nDepth;
        writer.writeEndElement();
        return true;
    case QXmlStreamReader::Characters:
        if (reader.isCDATA())
            writer.writeCDATA(reader.text().toString());
        else
            writer.writeCharacters(reader.text().toString());
        return true;
    case QXmlStreamReader::Comment:
        writer.writeComment(reader.text().toString());
        return true;
    case QXmlStreamReader::ProcessingInstruction:
        writer.writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                          reader.processingInstructionData().toString());
        return true;
    case QXmlStreamReader::DTD:
    case QXmlStreamReader::EntityReference:
        // No layout carries a DTD; one could declare entities the markup
        // does not show.
        *problem = QStringLiteral("document type declarations are not accepted");
        return false;
    default:
        return true;
    }
}

// Counts the element before looking at it, so the root has depth 1 and its project child depth 2.
// In a root with project, zone and device nested in turn, the device is met at depth 4 with the
// zone's 3 on the stack. A second project under the root is copied unchanged, because
// m_bProjectDone is set by then.
void CLayoutDeviceSync::writeStart(const QXmlStreamReader &reader, QXmlStreamWriter &writer)
{
    ++m_nDepth;
    const QStringRef name = reader.qualifiedName();
    if (m_nDepth == 2 && !m_bProjectDone && m_nProjectDepth == 0 && name == QLatin1String("project"))
        m_nProjectDepth = m_nDepth;
    else if (m_nProjectDepth > 0 && name == QLatin1String("zone"))
        m_zoneDepths.append(m_nDepth);
    writer.writeStartElement(name.toString());
    QXmlStreamAttributes attributes = reader.attributes();
    // The device may lie at any depth below an open zone. One without a matching row keeps its
    // attributes.
    if (m_nProjectDepth > 0 && !m_zoneDepths.isEmpty() && name == QLatin1String("device")) {
        const auto row = m_rows.constFind(deviceKey(attributes.value(QLatin1String("controllerid")).toString(),
                                                    attributes.value(QLatin1String("loopnumber")).toString(),
                                                    attributes.value(QLatin1String("onecode")).toString()));
        if (row != m_rows.cend())
            attributes = rewritten(attributes, *row);
    }
    // With namespace processing off, namespace declarations arrive as ordinary attributes, so this
    // loop carries them over too.
    for (const QXmlStreamAttribute &attribute : qAsConst(attributes))
        writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
}

// With width 2, zone "1", local number "5" and type "3" give the device number "10503": the zone
// is not padded, the other two are. The type id stays "3", while the type name starts with "03-".
QXmlStreamAttributes CLayoutDeviceSync::rewritten(const QXmlStreamAttributes &attributes, const DeviceRow &row) const
{
    QList<QPair<QString, QString>> values{
        {QStringLiteral("devicenumber"),
         row.zoneNo + padded(row.zoneLocalNo, m_nWidth) + padded(row.deviceType, m_nWidth)},
        {QStringLiteral("mark"), row.description},
        {QStringLiteral("deviceTypeid"), row.deviceType},
    };
    // A type missing from the catalogue has no name or picture to give:
    // those two attributes keep what the layout designer wrote.
    const QMap<int, DeviceTypeInfo> &types = CConfig::instance()->m_mapDeviceType;
    // The catalogue is keyed by number, so "3" and "003" find the same type; a text that is no
    // number looks up 0.
    const auto type = types.constFind(row.deviceType.toInt());
    if (type != types.cend()) {
        values.append({QStringLiteral("devicetypename"), padded(row.deviceType, m_nWidth) + QLatin1Char('-') + type->name});
        values.append({QStringLiteral("imageid"), type->picture});
    }
    // Each value in the attribute's place; a missing attribute is added at
    // the end, unless its value is empty (the element reads alike then).
    QXmlStreamAttributes result;
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QString name = attribute.qualifiedName().toString();
        QString value = attribute.value().toString();
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it->first == name) {
                value = it->second;
                // A value used here is taken off the list, so what remains after the loop are the
                // missing attributes. The iterator is invalid after the erase, hence the break.
                values.erase(it);
                break;
            }
        }
        result.append(name, value);
    }
    for (const auto &missing : qAsConst(values)) {
        if (!missing.second.isEmpty())
            result.append(missing.first, missing.second);
    }
    return result;
}

// Parses the text from its current position, so the caller rewinds it first. The tokens are thrown
// away; what counts is whether the reader ends in an error.
bool CLayoutDeviceSync::loadsWithinLimits(QIODevice *text, const CXmlLimits &limits, QString *problem)
{
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    CXmlFeed feed(&reader, text, limits);
    while (!reader.atEnd() && feed.next() != QXmlStreamReader::Invalid) {
    }
    if (!reader.hasError())
        return true;
    *problem = QStringLiteral("refused to write text that would not load again (") + reader.errorString()
               + QStringLiteral(")");
    return false;
}

// QSaveFile writes to a temporary file of its own and renames it over the path in commit(), so
// every return before that leaves the old layout in place.
bool CLayoutDeviceSync::replaceFile(QIODevice *text, const QString &path, QString *problem)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *problem = file.errorString();
        return false;
    }
    while (!text->atEnd()) {
        const QByteArray chunk = text->read(1 << 16);
        // An empty chunk before the end is a failed read; without this test the loop would not
        // end.
        if (chunk.isEmpty() || file.write(chunk) != chunk.size()) {
            *problem = file.errorString();
            file.cancelWriting();
            return false;
        }
    }
    // commit() alone would not notice a failed write of what is buffered.
    if (file.flush() && file.commit())
        return true;
    *problem = file.errorString();
    return false;
}

/*
 * Takes a remote request from raw bytes to answer lines. cutFrame finds the text behind its
 * length, parseRequest splits it into fields, and answer picks the source by kind: a file in the
 * document folder, nothing for the system kinds, or the SQLite run log through queryRunLog. Lines
 * go one by one to the caller's sink. Requests share no data; only the log throttles and the
 * counter that names database connections are common to the calling threads.
 */
#include "CRemoteQuery.h"

#include "CLogThrottle.h"
#include "CRunLogFilter.h"

#include <QAtomicInt>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtEndian>

namespace {
const QString kAll = QStringLiteral("全部");

const QStringList &logNames()
{
    // Position matters: requestName takes entry kind - 1, so kind 1 is the first name and kind 21
    // the last. "设备故障" stands twice because kinds 6 and 11 both carry it; dropping one would shift
    // the names after it.
    static const QStringList names{
        QStringLiteral("复位"),     QStringLiteral("消音"),         QStringLiteral("对时"),
        QStringLiteral("连接"),     QStringLiteral("设备火警"),     QStringLiteral("设备故障"),
        QStringLiteral("设备动作"), QStringLiteral("设备反馈"),     QStringLiteral("设备监管"),
        QStringLiteral("设备报警"), QStringLiteral("设备故障"),     QStringLiteral("设备损坏故障"),
        QStringLiteral("设备停电故障"), QStringLiteral("传感器故障"), QStringLiteral("设备失电"),
        QStringLiteral("设备断电"), QStringLiteral("设备屏蔽"),     QStringLiteral("取消屏蔽"),
        QStringLiteral("设备恢复"), QStringLiteral("设备启动"),     QStringLiteral("维保记录")};
    return names;
}

const QStringList &documentNames()
{
    // Kind 1000 is the first entry and 1007 the last. answer also builds the file name from these
    // texts, so a changed entry looks for a different PDF.
    static const QStringList names{QStringLiteral("管理机构"),       QStringLiteral("系统竣工图"),
                                   QStringLiteral("系统控制逻辑关系"), QStringLiteral("设备使用说明书"),
                                   QStringLiteral("系统操作规程"),     QStringLiteral("应急预案"),
                                   QStringLiteral("值班制度"),       QStringLiteral("维护保养制度及记录")};
    return names;
}

const QStringList &systemNames()
{
    static const QStringList names{
        QStringLiteral("火灾探测报警系统"), QStringLiteral("消防联动控制器、模块、消防电气控制及消防电动装置"),
        QStringLiteral("自动喷水、水喷雾灭火系统"), QStringLiteral("消火栓系统"),
        QStringLiteral("气体、水喷雾灭火系统"), QStringLiteral("泡沫灭火系统"), QStringLiteral("干粉灭火系统"),
        QStringLiteral("防烟排烟系统"), QStringLiteral("防火门及卷帘系统"), QStringLiteral("电梯"),
        QStringLiteral("消防电话"), QStringLiteral("消防应急广播"), QStringLiteral("消防应急照明和疏散指示系统"),
        QStringLiteral("消防电源")};
    return names;
}

// Cuts at the first NUL byte, before decoding: a column holding "abc", a NUL and leftover bytes
// reads as "abc".
QString columnText(const QVariant &value)
{
    QByteArray bytes = value.toByteArray();
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return QString::fromUtf8(bytes);
}

// Exactly "yyyy-MM-dd": a time after the day, or a day written otherwise,
// is not a day the run log's text comparison can use.
bool isDay(const QString &text)
{
    return text.size() == 10 && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

// Anyone who reaches the query port can have these lines written, from any
// number of addresses and query threads: one throttle per kind of line holds
// them all.
enum Note { RefusedNote, MissingNote, OpenNote, QueryNote, CutNote, NoteKinds };

// Writes *suppressed only when the note is admitted, so callers start it at 0. The mutex spans
// admit and takeSuppressed, so the count goes to the thread whose note was let through.
bool admitNote(Note note, int *suppressed)
{
    static QMutex mutex;
    static CLogThrottle throttles[NoteKinds];
    QMutexLocker lock(&mutex);
    if (!throttles[note].admit())
        return false;
    *suppressed = throttles[note].takeSuppressed();
    return true;
}
} // namespace

CRemoteQuery::Frame CRemoteQuery::cutFrame(const QByteArray &received)
{
    Frame frame;
    if (received.size() < kFrameHeaderSize)
        return frame;
    frame.length = qFromLittleEndian<quint32>(received.constData());
    // Checked on the unsigned value before any cast: a header of FF FF FF FF is refused here,
    // while as an int it would be -1 and pass the size test below.
    if (frame.length == 0 || frame.length > quint32(kMaxRequestSize)) {
        frame.status = Frame::Refused;
        return frame;
    }
    // With a length of 10, 9 received bytes hold only 5 of the text, so the frame stays
    // Incomplete. Bytes beyond the length are left out of the text.
    if (received.size() - kFrameHeaderSize < int(frame.length))
        return frame;
    frame.status = Frame::Complete;
    frame.text = received.mid(kFrameHeaderSize, int(frame.length));
    return frame;
}

CRemoteQuery::Request CRemoteQuery::parseRequest(const QByteArray &bytes)
{
    Request request;
    QByteArray text = bytes;
    const int end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    // "7||A||B||C" gives kind 7, from "A" and to "B"; the fourth field is ignored. With fewer than
    // three fields the request keeps its defaults and is not valid.
    const QStringList parts = QString::fromUtf8(text).split(QStringLiteral("||"));
    if (parts.size() < 3)
        return request;
    request.valid = true;
    request.kindText = parts.at(0);
    // toInt gives 0 for text that is no number, and 0 is also the kind for every row. kindText is
    // kept so that refusal can tell the two apart.
    request.kind = parts.at(0).toInt();
    request.from = parts.at(1);
    request.to = parts.at(2);
    return request;
}

QString CRemoteQuery::requestName(int kind)
{
    if (kind >= 1 && kind <= 21)
        return logNames().at(kind - 1);
    if (isDocumentKind(kind))
        return documentNames().at(kind - 1000);
    if (isSystemKind(kind))
        return systemNames().at(kind - 1008);
    return kAll;
}

QString CRemoteQuery::documentLine(const QString &name, const QDateTime &now)
{
    return QStringLiteral("||系统文件||") + name + QStringLiteral(".pdf||")
           + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString CRemoteQuery::refusal(const Request &request)
{
    bool number = false;
    const int kind = request.kindText.toInt(&number);
    if (!number)
        return QStringLiteral("kind \"%1\" is not a number").arg(request.kindText.left(32));
    if (!isRunLogKind(kind) && !isDocumentKind(kind) && !isSystemKind(kind))
        return QStringLiteral("kind %1 is not a kind the service answers").arg(kind);
    if (!isRunLogKind(kind))
        return QString();
    if (!isDay(request.from) || !isDay(request.to))
        return QStringLiteral("date range \"%1\" to \"%2\" is not two days yyyy-MM-dd")
            .arg(request.from.left(32), request.to.left(32));
    // Both days have the same fixed-width form by now, so comparing the texts orders them as
    // dates. Equal days pass and cover that one day.
    if (request.from > request.to)
        return QStringLiteral("date range %1 to %2 ends before it starts").arg(request.from, request.to);
    return QString();
}

// documentPath stays untouched when there is no such document, and is set before the sink gets the
// line. A request that did not parse has kind 0 and an empty kindText, so it ends in queryRunLog
// and is refused there.
void CRemoteQuery::answer(const Request &request, const QString &appFolder, const QDateTime &now,
                          const LineSink &sink, QString *documentPath)
{
    const QString name = requestName(request.kind);
    if (isDocumentKind(request.kind)) {
        // The name comes from the fixed list; the file must also really lie
        // in the folder (no link leading elsewhere).
        const QDir folder(appFolder + QStringLiteral("/ManageDoc"));
        const QFileInfo file(folder.filePath(name + QStringLiteral(".pdf")));
        // Both sides are resolved, so a ManageDoc that is itself a link still matches, while a
        // linked PDF resolves to another path and gives no line.
        if (!file.isFile() || file.canonicalFilePath() != QDir(folder.canonicalPath()).filePath(file.fileName()))
            return;
        if (documentPath)
            *documentPath = file.filePath();
        sink(documentLine(name, now));
        return;
    }
    if (isSystemKind(request.kind))
        return;
    queryRunLog(appFolder + QStringLiteral("/EventRec.db"), request, sink);
}

QStringList CRemoteQuery::collectAnswer(const Request &request, const QString &appFolder, const QDateTime &now,
                                        QString *documentPath)
{
    QStringList lines;
    answer(request, appFolder, now, [&lines](const QString &line) {
        lines << line;
        return true;
    }, documentPath);
    return lines;
}

int CRemoteQuery::queryRunLog(const QString &databasePath, const Request &request, const LineSink &sink)
{
    QString condition;
    QVariantList values;
    const QString refused = refusal(request);
    if (!refused.isEmpty() || !CRunLogFilter::forKind(request.kind, &condition, &values)) {
        if (int more = 0; admitNote(RefusedNote, &more))
            qWarning("Remote query: %s; request refused (%d more notes since the last)", qPrintable(refused), more);
        return 0;
    }
    // The client program writes the run log; a missing one is not created here.
    if (!QFileInfo(databasePath).isFile()) {
        if (int more = 0; admitNote(MissingNote, &more))
            qWarning("Remote query: run log %s missing (%d more notes since the last)", qPrintable(databasePath), more);
        return 0;
    }
    // Qt keeps connections by name for the whole process, and adding a name in use replaces that
    // connection. A fresh number per call keeps parallel queries apart; relaxed order is enough,
    // as only uniqueness counts.
    static QAtomicInt serial;
    const QString connection = QStringLiteral("logdb-%1").arg(serial.fetchAndAddRelaxed(1));
    int sent = 0;
    {
        // The database and query objects must be gone before removeDatabase, or Qt reports the
        // connection as still in use; the inner block ends their life first.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(databasePath);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!database.open()) {
            if (int more = 0; admitNote(OpenNote, &more))
                qWarning("Remote query: run log cannot be opened: %s (%d more notes since the last)",
                         qPrintable(database.lastError().text()), more);
        } else {
            QSqlQuery query(database);
            query.setForwardOnly(true);
            // The filter's conditions that contain "or" come in parentheses, which they need here:
            // "and" binds tighter, and the time bounds would otherwise apply to the last
            // alternative only.
            QString statement = QStringLiteral("select action, content, atime from EventRecord where ");
            if (!condition.isEmpty())
                statement += condition + QStringLiteral(" and ");
            // One more than the bound tells whether the answer was cut.
            statement += QStringLiteral("atime >= ? and atime <= ? order by atime desc limit ?");
            query.prepare(statement);
            // Values are bound by position: the condition's first, then the lower and upper time,
            // then the limit, in the order of the question marks.
            for (const QVariant &value : qAsConst(values))
                query.addBindValue(value);
            query.addBindValue(request.from + QStringLiteral(" 00:00:00"));
            query.addBindValue(request.to + QStringLiteral(" 23:59:59"));
            query.addBindValue(kMaxAnswerLines + 1);
            int more = 0;
            // After a failed exec, next gives false at once and the result is 0.
            if (!query.exec() && admitNote(QueryNote, &more))
                qWarning("Remote query: run log query failed: %s (%d more notes since the last)",
                         qPrintable(query.lastError().text()), more);
            while (query.next()) {
                // Row 10001 is fetched only to learn that there is more: with exactly 10000 rows
                // the loop ends without the note.
                if (sent == kMaxAnswerLines) {
                    if (admitNote(CutNote, &more))
                        qWarning("Remote query: answer from %s to %s cut at its newest %d lines "
                                 "(%d more notes since the last)",
                                 qPrintable(request.from), qPrintable(request.to), kMaxAnswerLines, more);
                    break;
                }
                const QString line = QStringLiteral("||") + columnText(query.value(0)) + QStringLiteral("||")
                                     + columnText(query.value(1)) + QStringLiteral("||") + query.value(2).toString();
                if (!sink(line))
                    break;
                ++sent;
            }
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return sent;
}

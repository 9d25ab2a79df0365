#include "ZoneLocalNoDelegate.h"

#include "CConfig.h"
#include "CGlobal.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QSqlQuery>

namespace {

const int kFallbackDevicesPerLoop = 242;

// The digits typed so far and when the last one came, kept on the editor.
const char *const kTypedDigits = "zynTypedDigits";
const char *const kTypedAt = "zynTypedAt";

} // namespace

ZoneLocalNoDelegate::ZoneLocalNoDelegate(QObject *view, int allEntry)
    : CEditDelegate(view, view)
    , m_nAllEntry(allEntry)
    , m_nControllerType(CConfig::instance()->controllerType())
{
    const bool orvx = m_nControllerType == 240;
    const int width = orvx ? 2 : 3;
    const int limit = orvx ? 100 : devicesPerLoop();
    for (int i = 1; i < limit; ++i)
        m_listNumbers.append(padLeft(QString::number(i), width));
}

int ZoneLocalNoDelegate::devicesPerLoop()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select ControllerName from ControllerInfo where ControllerID = ?"));
    query.addBindValue(int(CGlobal::instance()->selectedControllerId()));
    const QString model = query.exec() && query.next() ? query.value(0).toString() : QString();
    const int devices = CConfig::instance()->controllerTypeEntry(model).deviceInLoop;
    return devices == 0 ? kFallbackDevicesPerLoop : devices;
}

QWidget *ZoneLocalNoDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &) const
{
    QStringList entries = m_listNumbers;
    if (m_nAllEntry != 0)
        entries.prepend(tr("全部"));
    return makeCombo(parent, entries, true);
}

void ZoneLocalNoDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        selectEntry(combo, padLeft(index.data(Qt::DisplayRole).toString(), 2));
}

bool ZoneLocalNoDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *combo = qobject_cast<QComboBox *>(object);
    if (combo && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (text.size() == 1 && text.at(0).isDigit()) {
            selectTypedNumber(combo, text);
            return true;
        }
    }
    return CEditDelegate::eventFilter(object, event);
}

void ZoneLocalNoDelegate::selectTypedNumber(QComboBox *combo, const QString &digit) const
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const bool goingOn = now - combo->property(kTypedAt).toLongLong() <= QApplication::keyboardInputInterval();
    combo->setProperty(kTypedAt, now);
    const int width = m_listNumbers.isEmpty() ? 2 : m_listNumbers.first().size();
    QString digits = goingOn ? combo->property(kTypedDigits).toString() + digit : digit;
    int found = combo->findText(padLeft(QString::number(digits.toInt()), width), Qt::MatchExactly);
    if (found < 0 && digits != digit) {
        // Too many digits for a number of the list: the last one starts anew.
        digits = digit;
        found = combo->findText(padLeft(QString::number(digits.toInt()), width), Qt::MatchExactly);
    }
    combo->setProperty(kTypedDigits, digits);
    if (found >= 0)
        combo->setCurrentIndex(found);
}

void ZoneLocalNoDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || combo->currentIndex() < 0)
        return;
    QString text = combo->currentText();
    if (text != tr("全部"))
        text = padLeft(text, 2);
    writeAndReport(editor, model, index, text, text);
}

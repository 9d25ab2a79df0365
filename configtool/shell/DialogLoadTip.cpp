/*
 * Shows the progress messages of an import in a read-only text box, in a window that does not
 * block the rest of the program. Messages arrive through appendInfo() or slotLoadInfo(), and
 * text() returns what has gathered so far.
 */
#include "DialogLoadTip.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

DialogLoadTip::DialogLoadTip(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogLoadTip"));
    setWindowTitle(tr("系统导入"));
    resize(398, 331);
    setModal(false);
    setSizeGripEnabled(true);
    m_pInfo = new QTextEdit(this);
    m_pInfo->setObjectName(QStringLiteral("txtInfo"));
    m_pInfo->setReadOnly(true);
    m_pInfo->setGeometry(10, 10, 381, 271);
    auto *label = new QLabel(tr("数据导入中..."), this);
    label->setObjectName(QStringLiteral("label"));
    QFont font = label->font();
    font.setPointSize(26);
    font.setBold(true);
    label->setFont(font);
    label->setGeometry(60, 110, 300, 50);
    auto *progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progressBar"));
    progress->setValue(24);
    progress->setGeometry(10, 290, 280, 23);
    auto *cancel = new QPushButton(tr("取消操作"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(300, 288, 90, 27);
    QMetaObject::connectSlotsByName(this);
}

QString DialogLoadTip::text() const
{
    return m_pInfo->toPlainText();
}

// An empty text acts as a reset and clears the earlier messages; other text is added as a new
// paragraph.
void DialogLoadTip::appendInfo(const QString &text)
{
    if (text.isEmpty())
        m_pInfo->clear();
    m_pInfo->append(text);
}

void DialogLoadTip::slotLoadInfo(const QString &text)
{
    m_pInfo->append(text);
    // Paints at once, so the message appears even while the sender keeps the event loop from
    // running.
    m_pInfo->repaint();
}

void DialogLoadTip::on_btnCancel_clicked()
{
    close();
}

void DialogLoadTip::on_DialogLoadTip_accepted()
{
}

void DialogLoadTip::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const QRect desktop = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect();
    setFixedSize(400, 291);
    // Uses the size fixed just above, so the order matters: on a 1920 x 1080 screen at the origin,
    // (959, 539) - (199, 145) gives (760, 394).
    move(desktop.center() - rect().center());
}

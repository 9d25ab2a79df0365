/*
 * Runs a modal input box for one note and hands the text back only when it passes two checks. edit
 * creates the dialog and blocks in exec; the add button runs addrecord, which reads the editor
 * into recordText and calls accept only for a note that is within the limit and not blank. A
 * refused note leaves the dialog open for another try.
 */
#include "QDialogRepair.h"

#include "CMessageSink.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QTextCodec>
#include <QTextEdit>

QDialogRepair::QDialogRepair(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("添加维保记录"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(520, 490);

    auto *group = new QGroupBox(tr("维保记录 最多100个字符"), this);
    group->setFixedSize(500, 400);
    auto *groupLayout = new QGridLayout(group);
    m_pEditor = new QTextEdit(group);
    m_pEditor->setAcceptRichText(false);
    m_pEditor->setFont(QFont(QStringLiteral("宋体"), 15));
    groupLayout->addWidget(m_pEditor, 0, 0);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *add = new QPushButton(tr("添加"), this);
    auto *quit = new QPushButton(tr("退出"), this);
    connect(add, &QPushButton::pressed, this, &QDialogRepair::addrecord);
    connect(quit, &QPushButton::pressed, this, &QDialog::reject);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(10);
    layout->addWidget(group, 0, 0, 1, 2);
    layout->addWidget(line, 1, 0, 1, 2);
    layout->addWidget(add, 2, 0);
    layout->addWidget(quit, 2, 1);
}

// Counted in GBK, not in the local encoding: on Linux that is UTF-8, where a
// Chinese character takes three bytes and the limit would shrink to 33.
int QDialogRepair::recordBytes(const QString &text)
{
    // Looked up once and kept for later calls. codecForName returns null when Qt has no GBK codec,
    // and the local encoding then does the counting.
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    return codec ? codec->fromUnicode(text).size() : text.toLocal8Bit().size();
}

void QDialogRepair::addrecord()
{
    recordText = m_pEditor->toPlainText();
    // Sixty Chinese characters make 120 bytes and are refused; fifty make exactly 100 and pass.
    if (recordBytes(recordText) > MaxRecordBytes) {
        m_pEditor->setPlainText(recordText.left(MaxRecordBytes));
        CMessageSink::show(this, {CMessageSink::Critical, tr("提示"), tr("维保信息最多100个字符！"), {tr("确定")}, 0});
        return;
    }
    // Trimming serves this test only: an accepted note keeps its leading and trailing blanks.
    if (recordText.trimmed().isEmpty()) {
        CMessageSink::show(this, {CMessageSink::Critical, tr("提示"), tr("维保信息不可为空！"), {tr("确定")}, 0});
        return;
    }
    accept();
}

bool QDialogRepair::edit(QWidget *parent, QString *text)
{
    // exec runs a nested event loop in which the dialog can be deleted. The guarded pointer then
    // reads null, where a plain one would dangle.
    QPointer<QDialogRepair> dialog = new QDialogRepair(parent);
    const int result = dialog->exec();
    // A fire alarm closes the panel's dialogs; the parent may even be gone.
    if (!dialog)
        return false;
    const bool accepted = result == QDialog::Accepted;
    if (accepted && text)
        *text = dialog->recordText;
    delete dialog;
    return accepted;
}

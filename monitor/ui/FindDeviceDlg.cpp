/*
 * Asks for a numeric device code and puts an accepted one into the shared configuration. An empty
 * entry brings a warning and leaves the dialog open for another try. The dialog deletes itself
 * when closed, so a pointer to it must not be used after that.
 */
#include "FindDeviceDlg.h"

#include "CMessageSink.h"
#include "CSysConfig.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>

FindDeviceDlg::FindDeviceDlg(QWidget *parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("请输入设备编码"));
    initUi();
}

void FindDeviceDlg::initUi()
{
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("设备编码:"), this), 0, 0, Qt::AlignRight);
    m_pCodeEdit = new QLineEdit(this);
    // Digits with at least one that is not zero: 0010 matches, while 000 counts as unfinished.
    m_pCodeEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^[0-9]*[1-9][0-9]*$")), m_pCodeEdit));
    m_pCodeEdit->setMaxLength(MaxCodeLength);
    grid->addWidget(m_pCodeEdit, 0, 1, Qt::AlignLeft);
    auto *ok = new QPushButton(tr("确定"), this);
    auto *cancel = new QPushButton(tr("取消"), this);
    grid->addWidget(ok, 1, 0, Qt::AlignCenter);
    grid->addWidget(cancel, 1, 1, Qt::AlignCenter);
    connect(ok, &QPushButton::clicked, this, &FindDeviceDlg::onBtnOkClicked);
    connect(cancel, &QPushButton::clicked, this, &FindDeviceDlg::onBtnCancleClicked);
}

void FindDeviceDlg::onBtnOkClicked()
{
    m_strCode = m_pCodeEdit->text();
    if (m_strCode.trimmed().isEmpty()) {
        CMessageSink::show(this, {CMessageSink::Warning, tr("提示"), tr("请输入正确的设备码"), {tr("OK")}, 0});
        return;
    }
    // Stored before accept, so code running on the accepted signal finds it.
    CSysConfig::instance().m_strFindDeviceCode = m_strCode;
    accept();
}

void FindDeviceDlg::onBtnCancleClicked()
{
    close();
}

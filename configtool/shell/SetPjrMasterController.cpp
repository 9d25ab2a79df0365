/*
 * Lets the user pick the master controller from those listed in the ControllerInfo table. The
 * constructor fills the combo box, each entry showing the name and carrying the id as its data. OK
 * passes the chosen id as text to CConfig, and only after a successful save tells the listeners
 * through refresshTree and closes the dialog.
 */
#include "SetPjrMasterController.h"

#include "CConfig.h"
#include "CMessageSink.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

SetPjrMasterController::SetPjrMasterController(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SetPjrMasterController"));
    setWindowTitle(tr("Dialog"));
    resize(338, 158);
    auto *label = new QLabel(tr("选择主控制器"), this);
    label->setObjectName(QStringLiteral("label"));
    m_pComboBox = new QComboBox(this);
    m_pComboBox->setObjectName(QStringLiteral("comboBox"));
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    auto *cancel = new QPushButton(tr("取消"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_pComboBox);
    layout->addLayout(buttons);
    fillControllers();
    // Matches the slots to OKButton and CancelButton by object name, so both names must be set by
    // now.
    QMetaObject::connectSlotsByName(this);
}

// Reads through Qt's default database connection, which has to be open before the dialog is built.
// A failed query is logged and leaves the list empty.
void SetPjrMasterController::fillControllers()
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("select ControllerName,ControllerId,Description from ControllerInfo "
                                   "order by ControllerID"))) {
        qWarning().noquote() << "controllers for the master choice cannot be read:" << query.lastError().text();
        return;
    }
    while (query.next())
        m_pComboBox->addItem(query.value(0).toString(), query.value(1).toInt());
}

void SetPjrMasterController::on_OKButton_clicked()
{
    // The id was stored as an int and comes back as text, 3 as "3".
    const QString controller = m_pComboBox->currentData().toString();
    qDebug().noquote() << "master controller:" << controller;
    // When the save fails, the dialog stays open and no signal is sent.
    if (!CConfig::instance()->saveMasterController(controller))
        return;
    emit refresshTree(controller, 1);
    CMessageSink::Message message;
    message.icon = CMessageSink::Information;
    message.title = tr("提示");
    message.text = windowTitle() + tr("成功！");
    message.buttons = QStringList{tr("确定")};
    CMessageSink::show(this, message);
    // The choice is made: the dialog has done its work.
    accept();
}

void SetPjrMasterController::on_CancelButton_clicked()
{
    close();
}

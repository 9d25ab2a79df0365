/*
 * Runs a help dialog in which both buttons end in close(); the first one also logs and shows a
 * notice that the network window is not available.
 */
#include "netWorkPage_ForKor.h"
#include "ui_netWorkPage_ForKor.h"

#include "CMessageSink.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNetHelp, "zyn.nethelp")

netWorkPage_ForKor::netWorkPage_ForKor(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::netWorkPage_ForKor)
{
    ui->setupUi(this);
}

netWorkPage_ForKor::~netWorkPage_ForKor()
{
    delete ui;
}

void netWorkPage_ForKor::on_toolButton_clicked()
{
    qCInfo(lcNetHelp) << "error:" << "network connections window not available";
    CMessageSink::information(this, tr("提示"), tr("not available on this system"), tr("OK"));
    close();
}

void netWorkPage_ForKor::on_toolButton_2_clicked()
{
    close();
}

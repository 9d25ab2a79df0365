#include "DelZoneDialog.h"
#include "ui_DelZoneDialog.h"

#include "CConfig.h"
#include "CManagerZone.h"
#include "CMessageSink.h"
#include "CZoneUsage.h"
#include "QProject.h"

#include <QRegExpValidator>

DelZoneDialog::DelZoneDialog(QWidget *parent, bool mode, QProject *project)
    : QDialog(parent)
    , ui(std::make_unique<Ui::DelZoneDialog>())
    , m_bMode(mode)
    , m_pProject(project)
    , m_nLimit(CManagerZone::zoneLimit())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(mode ? tr("设置分区: ") : tr("删除分区: "));
    // The hint names the counts the check takes, both ends included.
    ui->label->setText(tr("*请输入1至%1").arg(m_nLimit));
    ui->labelcount->setText(tr("数量："));
    ui->btnOK->setText(tr("确定"));
    ui->pushButton->setText(tr("退出"));
    ui->cmbCount->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+$")), ui->cmbCount));
}

DelZoneDialog::~DelZoneDialog() = default;

QString DelZoneDialog::countError(const QString &text, int limit)
{
    if (text.isEmpty())
        return tr("请填写完整信息！");
    bool ok = false;
    const int count = text.toInt(&ok);
    // The field takes digits only, but a text set from elsewhere may not be a count.
    if (!ok || count > limit)
        return tr("数量不能大于") + QString::number(limit) + QStringLiteral("!");
    // A project without zones would leave every device's zone out of the download.
    if (count < 1)
        return tr("数量不能小于1!");
    return QString();
}

void DelZoneDialog::on_btnOK_clicked()
{
    const QString text = ui->cmbCount->text();
    const QString error = countError(text, m_nLimit);
    if (!error.isEmpty()) {
        CMessageSink::information(this, tr("警告"), error, QStringLiteral("OK"));
        return;
    }
    const int count = text.toInt();
    if (!mayLeaveOutZonesBeyond(count))
        return;
    if (m_pProject)
        m_pProject->loadZones(count);
    if (CConfig::instance()->saveMaxZone(count))
        emit sendrefresh();
    else
        CMessageSink::information(this, tr("警告"), tr("分区数量未能写入SysSet.xml！"), QStringLiteral("OK"));
    close();
}

// Devices, keys, fire displays and formulas keep the numbers of the zones a
// lower count leaves out, and no download sends those zones: the engineer
// sees what uses them and decides, as before clearing a zone number.
bool DelZoneDialog::mayLeaveOutZonesBeyond(int count)
{
    const QStringList used = CZoneUsage::usedLinesBeyond(count);
    if (used.isEmpty())
        return true;
    return CMessageSink::question(this, tr("提示"),
                                  tr("以下分区正在使用：\n%1\n分区数量为%2时它们将不属于任何分区，也不会下载到控制器。"
                                     "是否继续?")
                                      .arg(used.join(QLatin1Char('\n')))
                                      .arg(count),
                                  tr("Yes"), tr("No"), false);
}

void DelZoneDialog::on_pushButton_clicked()
{
    close();
}

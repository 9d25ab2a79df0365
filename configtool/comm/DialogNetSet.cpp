/*
 * Moves one address between an edit field and a small URL file: the constructor reads the file
 * into the field, and OK checks the field and writes it back. Reading strips as many characters as
 * writing adds, so both directions depend on the same prefix and suffix constants.
 */
#include "DialogNetSet.h"
#include "ui_DialogNetSet.h"

#include "CMessageSink.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QSaveFile>
#include <QTextStream>

namespace {

const QString configName = QStringLiteral("ip.cfg");
const QString urlStart = QStringLiteral("http://");
const QString urlEnd = QStringLiteral(":8090/");
constexpr int shortestLine = 20;

} // namespace

DialogNetSet::DialogNetSet(QWidget *parent, const QString &folder)
    : QDialog(parent)
    , ui(new Ui::DialogNetSet)
    , m_folder(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder)
{
    ui->setupUi(this);
    readConfig();
}

DialogNetSet::~DialogNetSet()
{
    delete ui;
}

QString DialogNetSet::configPath() const
{
    return m_folder + QLatin1Char('/') + configName;
}

QString DialogNetSet::address() const
{
    return ui->IPEdit->text();
}

void DialogNetSet::setAddress(const QString &address)
{
    ui->IPEdit->setText(address);
}

bool DialogNetSet::checkAddress(QWidget *parent, const QString &text)
{
    QHostAddress address;
    if (address.setAddress(text))
        return true;
    CMessageSink::information(parent, tr("错误"), tr("IP地址错误"), tr("OK"));
    return false;
}

void DialogNetSet::readConfig()
{
    QFile file(configPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        // An empty line ends reading silently, a short one with a message; the field keeps what
        // earlier lines gave it.
        if (line.size() < shortestLine) {
            if (!line.isEmpty())
                CMessageSink::information(this, tr("错误"), tr("文件错误"), tr("OK"));
            return;
        }
        ui->IPEdit->setText(line.mid(urlStart.size(), line.size() - urlStart.size() - urlEnd.size()));
    }
}

void DialogNetSet::on_OKButton_clicked()
{
    const QString text = ui->IPEdit->text();
    if (text.isEmpty()) {
        CMessageSink::information(this, tr("提示"), tr("地址不能为空!"), tr("OK"));
        return;
    }
    if (!checkAddress(this, text))
        return;
    QSaveFile file(configPath());
    // The chain stops at the first failure. QSaveFile replaces the old file only in commit, so a
    // failed write leaves the former address in place.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write((urlStart + text + urlEnd + QLatin1Char('\n')).toUtf8()) >= 0 && file.commit();
    if (!written) {
        CMessageSink::show(nullptr, {CMessageSink::Critical, QStringLiteral("提示"), QStringLiteral("无法创建文件"),
                                     {QStringLiteral("OK")}, 0});
        return;
    }
    CMessageSink::information(this, tr("提示"), tr("网络地址修改成功!\n设置生效请重新启动程序"), tr("OK"));
}

void DialogNetSet::on_CloseButton_clicked()
{
    close();
}

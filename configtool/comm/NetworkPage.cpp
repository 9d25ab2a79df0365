/*
 * Picks the IPv4 settings of a wanted connection out of a list of interface entries, shows them in
 * three edit fields and, on OK, turns the fields into a command's argument list that is kept but
 * not run. The entries come in as plain data, so findSettings works on any list and systemEntries
 * is just one source. After construction the edits hold address, mask and gateway, whereas the
 * connection name stays in m_connection.
 */
#include "NetworkPage.h"

#include "CMessageSink.h"
#include "DialogNetSet.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcNetPage, "zyn.netpage")

namespace {

// Each 0 admits an optional digit, so groups may be shorter than three; text() leaves the blanks
// out again.
const QString addressMask = QStringLiteral("000.000.000.000;");

QString gatewayOf(const QString &address)
{
    return address.left(address.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".1");
}

} // namespace

NetworkPage::NetworkPage(QWidget *parent)
    : NetworkPage(systemEntries(), parent)
{
}

NetworkPage::NetworkPage(const QList<AddressEntry> &entries, QWidget *parent)
    : QDialog(parent)
    , m_candidates(candidateNames())
{
    setWindowTitle(tr("网络设置"));
    const Settings found = findSettings(entries, m_candidates, initialSettings());
    m_connection = found.connection;
    // The edits are null until buildLayout has created them, so their texts can be set only
    // afterwards.
    buildLayout();
    m_addressEdit->setText(found.address);
    m_maskEdit->setText(found.mask);
    m_gatewayEdit->setText(found.gateway);
}

// Yields one entry per address: an interface with an IPv4 and an IPv6 address appears twice, one
// without addresses not at all.
QList<NetworkPage::AddressEntry> NetworkPage::systemEntries()
{
    QList<AddressEntry> entries;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            entries.append({interface.humanReadableName(), entry.ip(), entry.netmask()});
    }
    return entries;
}

QStringList NetworkPage::candidateNames()
{
    return {tr("本地连接"), tr("Local Area Connection")};
}

NetworkPage::Settings NetworkPage::initialSettings()
{
    return {QString(), QStringLiteral("192.168.1.100"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1")};
}

NetworkPage::Settings NetworkPage::findSettings(const QList<AddressEntry> &entries, const QStringList &candidates,
                                                const Settings &initial)
{
    // Whatever no match supplies keeps its initial value; with initialSettings that means an empty
    // connection name.
    Settings settings = initial;
    for (const AddressEntry &entry : entries) {
        if (!candidates.contains(entry.interfaceName))
            continue;
        if (entry.netmask.protocol() == QAbstractSocket::IPv4Protocol)
            settings.mask = entry.netmask.toString();
        if (entry.address.protocol() == QAbstractSocket::IPv4Protocol) {
            settings.connection = entry.interfaceName;
            settings.address = entry.address.toString();
            settings.gateway = gatewayOf(settings.address);
        }
    }
    return settings;
}

void NetworkPage::buildLayout()
{
    auto *form = new QVBoxLayout;
    // edit refers to the member pointer itself, so creating the field here also sets m_addressEdit
    // and its siblings. The buddy turns the & letter of the label into a shortcut to the field.
    const auto addRow = [&](const QString &label, QLineEdit *&edit) {
        edit = new QLineEdit(this);
        edit->setInputMask(addressMask);
        auto *text = new QLabel(label, this);
        text->setBuddy(edit);
        auto *row = new QHBoxLayout;
        row->addWidget(text);
        row->addWidget(edit);
        form->addLayout(row);
    };
    addRow(tr("&Ip     :"), m_addressEdit);
    addRow(tr("&Mask   :"), m_maskEdit);
    addRow(tr("&Gateway:"), m_gatewayEdit);
    auto *ok = new QPushButton(tr("确定"), this);
    auto *cancel = new QPushButton(tr("取消"), this);
    connect(ok, &QPushButton::clicked, this, &NetworkPage::slotSetIP);
    connect(cancel, &QPushButton::clicked, this, &NetworkPage::slotClose);
    auto *buttons = new QHBoxLayout;
    buttons->addSpacing(10);
    buttons->addWidget(ok);
    buttons->addSpacing(10);
    buttons->addWidget(cancel);
    buttons->addSpacing(10);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);
}

NetworkPage::Settings NetworkPage::settings() const
{
    return {m_connection, m_addressEdit->text(), m_maskEdit->text(), m_gatewayEdit->text()};
}

void NetworkPage::setAddress(const QString &address)
{
    m_addressEdit->setText(address);
}

void NetworkPage::slotSetIP()
{
    // Cleared first, so that a refused address leaves arguments() empty instead of holding the
    // list of an earlier attempt.
    m_arguments.clear();
    const Settings current = settings();
    if (!DialogNetSet::checkAddress(this, current.address))
        return;
    // Each option is one list element, so a connection name with spaces, as in name=Local Area
    // Connection, needs no quoting.
    m_arguments = QStringList{QStringLiteral("interface"), QStringLiteral("ip"), QStringLiteral("set"),
                              QStringLiteral("address"), QStringLiteral("name=") + current.connection,
                              QStringLiteral("source=static"), QStringLiteral("addr=") + current.address,
                              QStringLiteral("mask=") + current.mask, QStringLiteral("gateway=") + current.gateway,
                              QStringLiteral("gwmetric=0")};
    // The address is set by the operating system's own tools here; nothing
    // is run, and nothing claims to have been saved.
    qCInfo(lcNetPage) << "设置ip地址----------" << "not run:" << m_arguments;
    CMessageSink::information(this, tr("提示"), tr("not available on this system"), tr("OK"));
}

void NetworkPage::slotClose()
{
    close();
}

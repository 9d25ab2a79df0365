#pragma once

#include <QDialog>
#include <QHostAddress>
#include <QList>
#include <QStringList>

class QLineEdit;

// Shows the IPv4 address, mask and gateway of the PC's wired connection.
// Setting them is the operating system's business: on this system the
// dialog only checks the address and says that it cannot apply it.
class NetworkPage : public QDialog
{
    Q_OBJECT

public:
    struct AddressEntry
    {
        QString interfaceName;   // human-readable name
        QHostAddress address;
        QHostAddress netmask;
    };

    struct Settings
    {
        QString connection;
        QString address;
        QString mask;
        QString gateway;
    };

    explicit NetworkPage(QWidget *parent = nullptr);
    NetworkPage(const QList<AddressEntry> &entries, QWidget *parent = nullptr);

    static QList<AddressEntry> systemEntries();
    static QStringList candidateNames();
    // The last match among the entries of interfaces named as a candidate.
    static Settings findSettings(const QList<AddressEntry> &entries, const QStringList &candidates,
                                 const Settings &initial);
    static Settings initialSettings();

    Settings settings() const;
    void setAddress(const QString &address);
    QStringList arguments() const { return m_arguments; }

public slots:
    void slotSetIP();
    void slotClose();

private:
    void buildLayout();

    QLineEdit *m_addressEdit = nullptr;
    QLineEdit *m_maskEdit = nullptr;
    QLineEdit *m_gatewayEdit = nullptr;
    QString m_connection;
    QStringList m_candidates;
    QStringList m_arguments;
};

#pragma once

#include <QHostAddress>
#include <QObject>
#include <QSet>

class QSocketNotifier;

// The machine's own addresses, listed once and again only when the system
// says they changed: a login from a crowd of addresses, on a machine that
// holds thousands of them, does not list them all each time.  Lives on the
// main thread.
class CLocalAddresses : public QObject
{
    Q_OBJECT

public:
    static CLocalAddresses &instance();

    bool contains(const QHostAddress &address);
    // How often the list was read.
    int reads() const { return m_nReads; }

private:
    CLocalAddresses();
    ~CLocalAddresses() override;
    // Listens to the system's news of added and removed addresses; false
    // when it cannot, and the list is then read at each question.
    bool watchChanges();
    void takeNews();

    QSet<QHostAddress> m_addresses;
    bool m_bStale = true;
    int m_nReads = 0;
    int m_nNewsSocket = -1;
    QSocketNotifier *m_pNews = nullptr;
};

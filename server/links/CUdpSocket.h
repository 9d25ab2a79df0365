#pragma once

#include <QBasicTimer>
#include <QHostAddress>
#include <QPointer>
#include <QUdpSocket>
#include <QWidget>

// Ports and interval of the window-control endpoint; tests move them.
struct CUdpSocketSettings
{
    quint16 localPort = 8200;
    quint16 partnerPort = 8100;
    int tickMs = 5000;
};

// A local endpoint through which a partner process on 127.0.0.1 shows and
// hides the server's main window with one-byte datagrams; every tick it
// reports whether the window is shown (31) or hidden (47), and shows a
// hidden window again when the partner has been silent for more than five
// ticks.
class CUdpSocket : public QObject
{
    Q_OBJECT

public:
    explicit CUdpSocket(QWidget *mainWindow, const CUdpSocketSettings &settings = CUdpSocketSettings());

    bool isBound() const { return m_bound; }
    int silentTicks() const { return m_nTicks; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void readPending();
    void send(char byte);
    void handle(quint8 byte);

    QPointer<QWidget> m_pWindow;
    CUdpSocketSettings m_settings;
    QUdpSocket m_socket;
    QBasicTimer m_timer;
    int m_nTicks = 0;
    bool m_bound = false;
};

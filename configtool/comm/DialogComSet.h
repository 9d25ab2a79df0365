#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace Ui {
class DialogComSet;
}

// Picks the serial port for the serial link.  The ports are those the
// system reports (device paths here; "COM3"-style names are read the same
// way); OK announces the port number and whether the name is a USB port.
class DialogComSet : public QDialog
{
    Q_OBJECT

public:
    using PortLister = std::function<QStringList()>;

    DialogComSet(int port, QWidget *parent, bool usb, PortLister ports = systemPorts);
    ~DialogComSet() override;

    static QStringList systemPorts();

    void loadPortNames();
    QStringList portList() const { return m_portList; }
    int portNumber() const { return m_portNumber; }

signals:
    void sendComOpen(int port, bool usb = false);

public slots:
    void on_IndexChanged(QString text);
    void on_btnCheck_clicked();
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_btnCheck_Status_clicked();
    void slotComTime();

private:
    void showDisconnected();
    static int numberAfterPrefix(const QString &name);

    Ui::DialogComSet *ui;
    PortLister m_ports;
    QStringList m_portList;
    int m_portNumber = 0;
    QTimer *m_statusTimer = nullptr;
};

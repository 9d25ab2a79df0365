#pragma once

#include "CProgramRun.h"
#include "CTempAppFolder.h"

#include <QMap>
#include <QJsonObject>
#include <QPair>
#include <QScopedPointer>
#include <QStringList>

// One site on this machine: a temporary copy of the staged application
// folder holding the server and the monitoring client, a published project,
// the server's accounts and controller rows, and both programs' databases
// read from outside while the programs run.
class CAlarmSite
{
public:
    // The serial controller's number in the server's controller table.
    static constexpr int SerialControllerId = 3;
    // The network controller's number; it answers on the server's default
    // controller port of loopback.
    static constexpr int NetworkControllerId = 4;
    static constexpr quint16 NetworkControllerPort = 9001;

    // The site's operators in its accounts file (see prepare).
    static constexpr const char *DutyOperator = "duty";
    static constexpr const char *WatchOperator = "watch";
    static constexpr const char *OperatorsPassword = "pw";

    CAlarmSite();

    // The accounts file holds two operators, "duty" (the started client's)
    // and "watch", both with the password "pw"; the published layout is the
    // hand-written one of two devices of the serial controller.
    bool prepare();
    // The same folder without a published layout: a drill publishes its own.
    bool prepareFolder();
    // The accounts file holds these operators too, each with the password
    // "pw", from the next start of the server.
    bool addOperators(const QStringList &names);
    // The accounts file with that operator's password changed, from the
    // next start of the server (as the server's operator changes it).
    bool changePassword(const QString &name, const QString &password);
    // The server's site mode in the shared config.ini (0 when not set).
    bool setServerMode(int mode);
    // The server's operator adds the controller in the server's window when
    // it next starts (CServerOperator, in the server's test build): the
    // tab, 添加, the dialog typed in, 确定, the row selected and 启动;
    // startServer waits until he is done.  The link is the controller's
    // address in mode 2, its serial port otherwise.  Later starts read the
    // row the dialog wrote.
    void addControllerInWindow(int id, const QString &name, const QString &link);
    // A network site (mode 2) whose operator adds the UDP controller of that
    // address in the server's window.
    bool prepareWithNetworkController(const QString &address);

    // Rows written straight into the server's database, for a row the
    // window does not let its operator add (a network site's second
    // controller: 添加 is off while one is listed) or a bench of many
    // controllers: exactly the row the controller dialog writes and the
    // server marks open when it ends with the controller started
    // (tst_sitecontrollerrows holds them to it): a serial controller of
    // mode 1 on that port, a network one of mode 2 at that address.
    bool addSerialController(int id, const QString &portPath);
    bool addNetworkController(int id, const QString &address);
    // The server's controller rows by ControllerID, each column by name.
    QList<QMap<QString, QString>> controllerRows() const;
    // The operator password of the site's accounts file.
    static QString operatorPassword();
    // How long the next started server lets a controller stay silent.
    void setSilenceLimitSecs(int seconds) { m_silenceLimitSecs = seconds; }
    // A variable of the environment every server started next runs with.
    void setServerEnvironment(const QString &name, const QString &value) { m_serverEnvironment[name] = value; }
    // A variable of the environment every client started next runs with.
    void setClientEnvironment(const QString &name, const QString &value) { m_clientEnvironment[name] = value; }

    // The next started client writes what its operator sees into
    // screen.json of the folder (see ClientScreenReportAtStart.cpp).
    void watchClientScreen() { m_watchScreen = true; }
    QJsonObject clientScreen() const;

    bool startServer();
    bool startClient();
    // Ends the server as a service manager stops it (SIGTERM).
    void killServer();
    // Ends the server with SIGKILL.
    void killServerHard();
    CProgramRun *server() { return m_server.data(); }
    CProgramRun *client() { return m_client.data(); }

    // Rows of the server's system log: (Action, controller), oldest first.
    QList<QPair<QString, QString>> syslogRows() const;
    // The same rows whole: Action, controller and content.
    QList<QStringList> syslogLines() const;
    // Every row with its place and the time the server logged it: rowid,
    // Action, atime, controller and content.
    QList<QStringList> syslogRowsLogged() const;
    // The detail a row's content ends with (link, sequence byte, address
    // ...), empty when it has none.
    static QJsonObject syslogDetail(const QString &content);
    // Rows of the client's run log: (action, content), oldest first.
    QList<QPair<QString, QString>> runLog() const;
    QStringList runLogActions() const;
    static bool serverPortsHeld();
    static QList<quint16> serverPorts();

    // A frame of the serial series for a device event: panel, loop,
    // address, device type and time as the controller sends them.
    static QByteArray deviceEventData(int panel, int loop, int address);
    // The same with the device's type, the four code bytes the controller
    // reports for it and its description (at most 40 bytes, in the series'
    // encoding).
    static QByteArray deviceEventData(int panel, int loop, int address, int deviceType, const QByteArray &code,
                                      const QByteArray &description = QByteArray());
    // A frame of the serial series for an event of the controller itself.
    static QByteArray controllerEventData(int panel);

    const CTempAppFolder &folder() const { return m_folder; }
    CTempAppFolder &folder() { return m_folder; }
    QString diagnostics();
    // The server's daily log files, every day's, one after the other.
    QByteArray dailyLog() const;

private:
    bool portsFree(const QList<quint16> &ports, const char *program);
    QList<QStringList> readRows(const QString &file, const QString &statement) const;
    bool addController(int id, const QString &name, int type, const QString &commValue);
    void planOperator();
    bool waitForOperator();

    CTempAppFolder m_folder;
    QScopedPointer<CProgramRun> m_server;
    QScopedPointer<CProgramRun> m_client;
    QByteArray m_serverOutput;
    int m_silenceLimitSecs = 0;
    QMap<QString, QString> m_serverEnvironment;
    QMap<QString, QString> m_clientEnvironment;
    bool m_watchScreen = false;
    // "id|name|link" of the controller the operator adds at the next start.
    QString m_windowController;
};

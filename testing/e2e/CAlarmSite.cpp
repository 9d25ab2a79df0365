/*
 * Builds a site in a temporary program folder, runs the server and the client there as separate
 * programs, and reads back what they leave in databases, logs and the client's screen report. The
 * folder is prepared first; accounts, config.ini and controller rows written into it are what the
 * programs then find. A controller can instead be handed to the server through its environment, in
 * which case starting the server also waits for a marker file. Output of earlier server runs
 * gathers in one buffer, which the final diagnostics put before that of the current programs.
 */
#include "CAlarmSite.h"

#include "CPortProbe.h"
#include "ControllerCommValue.h"
#include "SystemPorts.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>

#include <algorithm>

namespace {
// Devices of the published project: controller 3, loop 1, addresses 2 and 3,
// coded as the controller reports them (see deviceEventData).
const QByteArray PublishedLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <project name="e2e" width="800" height="600">
    <zone name="一层" picpath="">
      <device controllerid="3" devicenumber="030100002005" deviceTypeid="5" loopnumber="1" onecode="2" left="90" top="90" width="20" height="20" imageid="1" controllertype="250"/>
    </zone>
    <zone name="二层" picpath="">
      <device controllerid="3" devicenumber="030100003005" deviceTypeid="5" loopnumber="1" onecode="3" left="190" top="90" width="20" height="20" imageid="1" controllertype="250"/>
    </zone>
  </project>
</Root>
)";

// Made by the server's operator once he has started the controller he added.
const QString OperatorDoneFile = QStringLiteral("operator-done");

// The accounts file in its stored form: three rounds of base64.
QByteArray encodedAccounts(const QByteArray &text)
{
    // changePassword decodes with the same number of rounds, so the two loops must change
    // together.
    QByteArray bytes = text;
    for (int round = 0; round < 3; ++round)
        bytes = bytes.toBase64();
    return bytes;
}

// Runs the statement on its own connection, closed again before returning,
// so the programs never see a lock of ours once the call is over.
class CScopedConnection
{
public:
    // A fresh UUID names each connection, since Qt keeps connections in one registry by name and
    // adding a name already in use would replace the other connection.
    explicit CScopedConnection(const QString &file, bool readOnly)
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        database.setDatabaseName(file);
        // Read-only, SQLite does not create a missing file, and a lock held by a running program
        // is waited for up to 5 s before a statement fails.
        if (readOnly)
            database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        m_open = database.open();
    }
    ~CScopedConnection()
    {
        {
            // The inner block destroys this handle before removeDatabase runs; Qt expects no
            // handle or query on a connection to be alive by then. Callers therefore declare their
            // queries after the CScopedConnection, so that they are destroyed first.
            QSqlDatabase database = QSqlDatabase::database(m_name, false);
            database.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_open; }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    // Only the name is kept. A QSqlDatabase member would still refer to the connection while the
    // destructor removes it.
    QString m_name;
    bool m_open = false;
};
} // namespace

CAlarmSite::CAlarmSite() = default;

bool CAlarmSite::prepare()
{
    // The folder comes first: the layout is written only once everything else is in place, and any
    // failing step makes the whole preparation fail.
    return prepareFolder() && m_folder.writeFile(QStringLiteral("Project/Client/config.xml"), PublishedLayout);
}

bool CAlarmSite::prepareFolder()
{
    if (!m_folder.isValid())
        return false;
    for (const char *file : {"ZynServer", "EventConfig.xml", "ZynServerSet.db"}) {
        if (!m_folder.copyFromStaged(QLatin1String(file)))
            return false;
    }
    // The staged SysSet.xml goes to the client's project folder rather than beside the programs,
    // so it is read here and written out below instead of being copied with the others.
    QFile settings(CTempAppFolder::stagedFolder() + QStringLiteral("/SysSet.xml"));
    if (!settings.open(QIODevice::ReadOnly))
        return false;
    // Both programs share the folder's config.ini: the server keeps its
    // default mode and beacons only on loopback, the client finds its
    // server there.
    return setServerMode(0) && m_folder.makeFolder(QStringLiteral("Log"))
           && m_folder.writeFile(QStringLiteral("Project/Client/SysSet.xml"), settings.readAll())
           && addOperators({});
}

// Writes the whole file anew: the two standing users, the given names, then the operator password
// line. A later call drops names added earlier and undoes changePassword, so pass all the extra
// names at once. A name must not contain a bar or a line break, which separate fields and records.
bool CAlarmSite::addOperators(const QStringList &names)
{
    QByteArray text = "user|duty|pw|Local\nuser|watch|pw|Local\n";
    for (const QString &name : names)
        text += "user|" + name.toUtf8() + "|pw|Local\n";
    return m_folder.writeFile(QStringLiteral("FireServerInfo.cfg"),
                              encodedAccounts(text + "PassWord|" + operatorPassword().toUtf8() + "\n"));
}

bool CAlarmSite::changePassword(const QString &name, const QString &password)
{
    QByteArray text = m_folder.readFile(QStringLiteral("FireServerInfo.cfg"));
    for (int round = 0; round < 3; ++round)
        text = QByteArray::fromBase64(text);
    // The text ends with a line break, so the last element is empty; joining with the same
    // separator restores that ending.
    QList<QByteArray> lines = text.split('\n');
    bool changed = false;
    for (QByteArray &line : lines) {
        QList<QByteArray> fields = line.split('|');
        // The size is tested before any field is read: the empty last line has one field and the
        // operator password line two, and both are passed over.
        if (fields.size() < 3 || fields.at(0) != "user" || fields.at(1) != name.toUtf8())
            continue;
        fields[2] = password.toUtf8();
        line = fields.join('|');
        changed = true;
    }
    // An unknown name leaves the file untouched and returns false.
    return changed && m_folder.writeFile(QStringLiteral("FireServerInfo.cfg"), encodedAccounts(lines.join('\n')));
}

// Replaces config.ini as a whole. prepareFolder sets mode 0, so another mode has to be set after
// it, as prepareWithNetworkController does.
bool CAlarmSite::setServerMode(int mode)
{
    const QByteArray text = "[Setting]\nServerIP=127.0.0.1\n[Network]\nBeaconAddress=127.0.0.1\n[System]\nmode="
                            + QByteArray::number(mode) + "\n";
    return m_folder.writeFile(QStringLiteral("config.ini"), text);
}

// The port path is stored unchanged as the CommValue, whereas a network address is first encoded
// by ControllerCommValue. Type 250 is also the controllertype of the devices in PublishedLayout.
bool CAlarmSite::addSerialController(int id, const QString &portPath)
{
    return addController(id, QStringLiteral("serial"), 250, portPath);
}

// No row is written to the database here. The controller is only remembered, and reaches the
// server through the environment at the next startServer.
bool CAlarmSite::prepareWithNetworkController(const QString &address)
{
    if (!prepare() || !setServerMode(2))
        return false;
    addControllerInWindow(NetworkControllerId, QStringLiteral("network"), address);
    return true;
}

// Holds one controller at a time; a second call before the server starts replaces the first. The
// bar separates the three parts, so name and link must not contain it. Passing both to one arg()
// call keeps a %3 inside the name from being taken for the link's place.
void CAlarmSite::addControllerInWindow(int id, const QString &name, const QString &link)
{
    m_windowController = QStringLiteral("%1|%2|%3").arg(id).arg(name, link);
}

// The one source for both the accounts file and the server's environment, so the two agree.
QString CAlarmSite::operatorPassword()
{
    return QStringLiteral("qzw");
}

bool CAlarmSite::addNetworkController(int id, const QString &address)
{
    return addController(id, QStringLiteral("network"), 240, ControllerCommValue::network(address));
}

// The row the server's controller dialog writes at 确定 (the columns and
// values of CControllerTable::insert: the number again as text and the name
// as description), marked open as the server marks a started controller
// when it ends.  The server's table code cannot be linked here: the server
// and the client share class names.
bool CAlarmSite::addController(int id, const QString &name, int type, const QString &commValue)
{
    // The connection closes when the method returns.
    CScopedConnection connection(m_folder.filePath(QStringLiteral("ZynServerSet.db")), false);
    if (!connection.isOpen())
        return false;
    QSqlQuery insert(connection.database());
    insert.prepare(QStringLiteral("Insert Into ServerControllerInfo "
                                  "(controllerid,controllername,controllertype,number,description,CommValue) "
                                  "values(?,?,?,?,?,?)"));
    // The values follow the order of the column list above; the id goes in twice, as a number and
    // as text.
    for (const QVariant &value : {QVariant(id), QVariant(name), QVariant(type), QVariant(QString::number(id)),
                                  QVariant(name), QVariant(commValue)})
        insert.addBindValue(value);
    QSqlQuery open(connection.database());
    // SQLite ignores case in column names, so ControllerID is the controllerid just inserted.
    open.prepare(QStringLiteral("Update ServerControllerInfo set IsOpenBefore = ? where ControllerID = ?"));
    open.addBindValue(1);
    open.addBindValue(id);
    // The update runs only if the insert succeeded, since there would be no row to mark otherwise.
    if (!insert.exec() || !open.exec()) {
        qWarning() << "controller row refused:" << insert.lastError().text() << open.lastError().text();
        return false;
    }
    return true;
}

// Returns true only when the server's ports are listening, the program is still running and a
// planned controller, if there is one, has been reported done.
bool CAlarmSite::startServer()
{
    if (m_server)
        m_serverOutput += m_server->output();
    // The earlier run, stopped, gives its ports back.
    m_server.reset();
    // Checked after the reset above; otherwise the site's own earlier server could be mistaken for
    // a stranger.
    if (!portsFree(serverPorts(), "server"))
        return false;
    m_server.reset(new CProgramRun(m_folder, QStringLiteral("ZynServer")));
    // A limit of zero or less leaves the variable unset. All variables are set before start(),
    // because a process receives its environment when it is launched.
    if (m_silenceLimitSecs > 0)
        m_server->setEnvironment(QStringLiteral("ZYN_SILENCE_LIMIT_SECS"), QString::number(m_silenceLimitSecs));
    for (auto variable = m_serverEnvironment.cbegin(); variable != m_serverEnvironment.cend(); ++variable)
        m_server->setEnvironment(variable.key(), variable.value());
    planOperator();
    if (!m_server->start())
        return false;
    // A listening port does not tell whose it is, so the program itself must also still be
    // running.
    return m_server->waitUntil([] { return serverPortsHeld(); }, 30000) && m_server->isRunning()
           && waitForOperator();
}

void CAlarmSite::planOperator()
{
    if (m_windowController.isEmpty())
        return;
    // A marker left by an earlier run would end waitForOperator at once, before this server has
    // done anything.
    QFile::remove(m_folder.filePath(OperatorDoneFile));
    m_server->setEnvironment(QStringLiteral("ZYN_DRILL_CONTROLLER"), m_windowController);
    m_server->setEnvironment(QStringLiteral("ZYN_DRILL_OPERATOR_PASSWORD"), operatorPassword());
    m_server->setEnvironment(QStringLiteral("ZYN_DRILL_OPERATOR_DONE"), m_folder.filePath(OperatorDoneFile));
}

// Once added, the row is the server's: a restarted server reads it.
bool CAlarmSite::waitForOperator()
{
    if (m_windowController.isEmpty())
        return true;
    const QString done = m_folder.filePath(OperatorDoneFile);
    // On a timeout the controller stays planned, so the next startServer asks for it again; only
    // success clears it.
    if (!m_server->waitUntil([&] { return QFile::exists(done); }, 30000))
        return false;
    m_windowController.clear();
    return true;
}

bool CAlarmSite::startClient()
{
    if (!m_folder.copyFromStaged(QStringLiteral("ZynFireClient")))
        return false;
    // As in startServer, the earlier run goes first so that its guard port is free for the check.
    m_client.reset();
    if (!portsFree({SystemPorts::clientGuard}, "client"))
        return false;
    m_client.reset(new CProgramRun(m_folder, QStringLiteral("ZynFireClient")));
    // The operator of the site's accounts file logs in at every prompt.
    m_client->setEnvironment(QStringLiteral("ZYN_LOGIN_USER"), QStringLiteral("duty"));
    m_client->setEnvironment(QStringLiteral("ZYN_LOGIN_PASSWORD"), QStringLiteral("pw"));
    if (m_watchScreen) {
        // What the last run showed is not what this one shows.
        const QString report = m_folder.filePath(QStringLiteral("screen.json"));
        // If the old report cannot be removed the client is not started, because clientScreen
        // would return the earlier run's screen as the new one.
        if (QFile::exists(report) && !QFile::remove(report))
            return false;
        m_client->setEnvironment(QStringLiteral("ZYN_SCREEN_REPORT"), report);
    }
    for (auto variable = m_clientEnvironment.cbegin(); variable != m_clientEnvironment.cend(); ++variable)
        m_client->setEnvironment(variable.key(), variable.value());
    if (!m_client->start())
        return false;
    // The guard port serves as the sign that the client is up.
    return m_client->waitUntil([] { return CPortProbe::isListening(SystemPorts::clientGuard); }, 30000) && m_client->isRunning();
}

// Needs a server created by startServer. The run object is kept after the stop, so diagnostics can
// still tell how it ended.
void CAlarmSite::killServer()
{
    // CProgramRun ends a program with SIGTERM, as a service manager stops
    // it: the server ends as when its window is closed.
    m_serverOutput += m_server->output();
    m_server->stop();
}

void CAlarmSite::killServerHard()
{
    m_serverOutput += m_server->output();
    m_server->kill();
}

// One list serves both the check before the start and the wait after it, so a port added here
// takes part in both.
QList<quint16> CAlarmSite::serverPorts()
{
    return {SystemPorts::instanceGuard, SystemPorts::remoteCentre, SystemPorts::remoteQuery,
            SystemPorts::clientProtocol};
}

bool CAlarmSite::serverPortsHeld()
{
    const QList<quint16> ports = serverPorts();
    return std::all_of(ports.cbegin(), ports.cend(), [](quint16 port) { return CPortProbe::isListening(port); });
}

// Another program on the site's fixed ports (a second drill or bench run at
// the same time) would answer in this site's place: the run stops here,
// saying so, instead of timing what the stranger does.
bool CAlarmSite::portsFree(const QList<quint16> &ports, const char *program)
{
    for (quint16 port : ports) {
        if (CPortProbe::isListening(port)) {
            // Goes to the server's buffer even when the client is refused, so diagnostics shows
            // the reason though no program was run.
            m_serverOutput += QByteArray("\nthe ") + program + " was not started: port " + QByteArray::number(port)
                              + " is held by another program on this machine\n";
            qWarning("The %s was not started: port %u is held by another program", program, unsigned(port));
            return false;
        }
    }
    return true;
}

// A missing file, a failed open and a refused statement all give an empty list, just as a table
// without rows does. The caller can thus ask before the program has created its database, but
// cannot tell these cases apart.
QList<QStringList> CAlarmSite::readRows(const QString &file, const QString &statement) const
{
    QList<QStringList> rows;
    if (!QFile::exists(file))
        return rows;
    CScopedConnection connection(file, true);
    if (!connection.isOpen())
        return rows;
    QSqlQuery query(connection.database());
    if (!query.exec(statement))
        return rows;
    while (query.next()) {
        QStringList row;
        // Every value becomes text, and NULL becomes an empty string; controllerRows marks NULL as
        // (null) instead.
        for (int column = 0; column < query.record().count(); ++column)
            row.append(query.value(column).toString());
        rows.append(row);
    }
    return rows;
}

QList<QMap<QString, QString>> CAlarmSite::controllerRows() const
{
    QList<QMap<QString, QString>> rows;
    CScopedConnection connection(m_folder.filePath(QStringLiteral("ZynServerSet.db")), true);
    QSqlQuery query(connection.database());
    if (!connection.isOpen() || !query.exec(QStringLiteral("Select * From ServerControllerInfo Order By ControllerID")))
        return rows;
    while (query.next()) {
        QMap<QString, QString> row;
        // The keys are the column names as the query reports them, and lookups in the map are
        // case-sensitive.
        for (int column = 0; column < query.record().count(); ++column)
            row.insert(query.record().fieldName(column),
                       query.isNull(column) ? QStringLiteral("(null)") : query.value(column).toString());
        rows.append(row);
    }
    return rows;
}

QList<QPair<QString, QString>> CAlarmSite::syslogRows() const
{
    QList<QPair<QString, QString>> rows;
    const auto read = readRows(m_folder.filePath(QStringLiteral("ZynServerSet.db")),
                               QStringLiteral("Select Action, controller From syslog Order By rowid"));
    for (const QStringList &row : read)
        rows.append({row.value(0), row.value(1)});
    return rows;
}

QList<QStringList> CAlarmSite::syslogLines() const
{
    return readRows(m_folder.filePath(QStringLiteral("ZynServerSet.db")),
                    QStringLiteral("Select Action, controller, content From syslog Order By rowid"));
}

QList<QStringList> CAlarmSite::syslogRowsLogged() const
{
    return readRows(m_folder.filePath(QStringLiteral("ZynServerSet.db")),
                    QStringLiteral("Select rowid, Action, atime, controller, content From syslog Order By rowid"));
}

// Takes the JSON after the last tab or, without a tab, from the first opening brace: both
// "fire\t{"a":1}" and "fire {"a":1}" give the object with a = 1. Text that does not parse as a
// JSON object gives an empty one.
QJsonObject CAlarmSite::syslogDetail(const QString &content)
{
    const int separator = content.lastIndexOf(QLatin1Char('\t'));
    const QString detail = content.mid(separator >= 0 ? separator + 1 : content.indexOf(QLatin1Char('{')));
    return QJsonDocument::fromJson(detail.toUtf8()).object();
}

// Reads EventRec.db, a different database from the one holding the syslog and the controllers.
QList<QPair<QString, QString>> CAlarmSite::runLog() const
{
    QList<QPair<QString, QString>> rows;
    const auto read = readRows(m_folder.filePath(QStringLiteral("EventRec.db")),
                               QStringLiteral("Select action, content From EventRecord Order By id"));
    for (const QStringList &row : read)
        rows.append({row.value(0), row.value(1)});
    return rows;
}

QStringList CAlarmSite::runLogActions() const
{
    QStringList actions;
    for (const auto &row : runLog())
        actions.append(row.first);
    return actions;
}

QByteArray CAlarmSite::deviceEventData(int panel, int loop, int address)
{
    // An invented code: panel, loop, an unused byte and the address.
    QByteArray code;
    // Panel 3, loop 1, address 2 gives the bytes 3, 1, 0, 2; with type 5 that is device
    // 030100002005 of PublishedLayout. Each part keeps only its low byte, so address 300 would be
    // coded as 44.
    code.append(char(panel)).append(char(loop)).append(char(0)).append(char(address));
    return deviceEventData(panel, loop, address, 5, code);
}

// Builds 57 bytes: panel, loop and address in two bytes each, one for the type, six for the time,
// 40 for the description and four for the code. Loop and address go high byte first, so address
// 300 becomes 01 2C. The panel's high byte is fixed at zero, which limits it to 255.
QByteArray CAlarmSite::deviceEventData(int panel, int loop, int address, int deviceType, const QByteArray &code,
                                       const QByteArray &description)
{
    QByteArray data;
    data.append(char(0)).append(char(panel));
    data.append(char(loop >> 8)).append(char(loop & 0xFF));
    data.append(char(address >> 8)).append(char(address & 0xFF));
    data.append(char(deviceType));
    data.append(QByteArray::fromHex("180305070809"));      // time of the event
    // Cut or padded with zeros to exactly 40 bytes, counted in bytes and not characters, so that
    // the code always starts at offset 53.
    data.append(description.left(40).leftJustified(40, '\0'));
    data.append(code.left(4).leftJustified(4, '\0'));
    return data;
}

// Here the time comes before the panel, the reverse of a device event; eight bytes in all.
QByteArray CAlarmSite::controllerEventData(int panel)
{
    QByteArray data = QByteArray::fromHex("180305070809"); // time of the event
    data.append(char(0)).append(char(panel));
    return data;
}

// A report that does not exist yet or is only partly written gives an empty object, so a caller
// can ask repeatedly until the screen appears.
QJsonObject CAlarmSite::clientScreen() const
{
    QFile file(m_folder.filePath(QStringLiteral("screen.json")));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

QByteArray CAlarmSite::dailyLog() const
{
    QByteArray text;
    const QDir logs(m_folder.filePath(QStringLiteral("Log")));
    // Files are joined in name order; one that cannot be opened is left out without a word.
    for (const QFileInfo &day : logs.entryInfoList({QStringLiteral("log-*.txt")}, QDir::Files, QDir::Name)) {
        QFile log(day.filePath());
        if (log.open(QIODevice::ReadOnly))
            text += log.readAll();
    }
    return text;
}

// Puts the oldest output first: what was gathered from earlier server runs, then the current
// server, then the client. How a program ended is told only once it is no longer running.
QString CAlarmSite::diagnostics()
{
    QByteArray text = m_serverOutput;
    if (m_server) {
        text += m_server->output();
        if (!m_server->isRunning())
            text += "\nserver ended with " + QByteArray::number(m_server->exitCode())
                + (m_server->exitStatus() == QProcess::CrashExit ? " (crashed or killed)" : "");
        for (const CMessageSink::Message &message : m_server->messages())
            text += "\nserver box: " + message.text.toUtf8();
    }
    if (m_client) {
        text += "\n--- client ---\n" + m_client->output();
        if (!m_client->isRunning())
            text += "\nclient ended with " + QByteArray::number(m_client->exitCode());
        for (const CMessageSink::Message &message : m_client->messages())
            text += "\nclient box: " + message.text.toUtf8();
    }
    // Keeps the last 4000 bytes, so in a long text the client's part and the latest messages
    // survive and the earliest server output is dropped.
    return QString::fromUtf8(text.right(4000));
}

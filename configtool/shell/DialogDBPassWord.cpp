/*
 * Asks for a project's database password and then carries on with the step that the mode selects.
 * The constructor takes the project from the main window, setArgs() supplies the name and
 * description that modes 0 and 3 pass on, and the OK slot does the rest. Results are shared
 * through CGlobal, which is filled in before the main window or project is called.
 */
#include "DialogDBPassWord.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CMessageSink.h"
#include "CPrivateFile.h"
#include "CTransactionGuard.h"
#include "MainWindow.h"
#include "QProject.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {
constexpr int PasswordLength = 10;
}

// A parent that is not a MainWindow leaves both pointers null. m_pProject is initialised from
// m_pMainWindow, so the class must keep declaring m_pMainWindow first.
DialogDBPassWord::DialogDBPassWord(QWidget *parent, int mode)
    : QDialog(parent)
    , m_strMode(QString::number(mode))
    , m_pMainWindow(qobject_cast<MainWindow *>(parent))
    , m_pProject(m_pMainWindow ? m_pMainWindow->project() : nullptr)
{
    setObjectName(QStringLiteral("DialogDBPassWord"));
    setWindowTitle(tr("请输入数据库密码"));
    setFixedSize(420, 260);
    setModal(true);
    auto *label = new QLabel(tr("    请输入密码"), this);
    label->setObjectName(QStringLiteral("label"));
    m_pLineEdit = new QLineEdit(this);
    m_pLineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_pLineEdit->setEchoMode(QLineEdit::Password);
    m_pLineEdit->setMaxLength(PasswordLength);
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("butOK"));
    ok->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_pLineEdit);
    layout->addWidget(ok);
    // Ties on_butOK_clicked to the button through its object name, which must be set by now.
    QMetaObject::connectSlotsByName(this);
}

void DialogDBPassWord::setArgs(const QString &projectName, const QString &projectDescription)
{
    m_strProjectName = projectName;
    m_strProjectDescription = projectDescription;
}

void DialogDBPassWord::warn(const QString &text)
{
    CMessageSink::Message message;
    message.icon = CMessageSink::Warning;
    message.title = tr("提示");
    message.text = text;
    message.buttons = QStringList{tr("Yes")};
    CMessageSink::show(this, message);
}

// A null project, a failed query and an empty table all give an empty string. The OK slot refuses
// empty input first, so none of them can match what was typed.
QString DialogDBPassWord::storedPassword(QProject *project)
{
    if (!project)
        return QString();
    QSqlQuery query(project->database());
    if (!query.exec(QStringLiteral("select password from password")) || !query.next())
        return QString();
    return query.value(0).toString();
}

bool DialogDBPassWord::storePassword(QProject *project, const QString &password)
{
    if (!project)
        return false;
    // The delete and the insert share one transaction, and commit() is reached only when the
    // insert succeeded.
    CTransactionGuard guard(project->database(), QStringLiteral("project password"));
    guard.exec(QStringLiteral("delete from password"));
    QSqlQuery insert(project->database());
    insert.prepare(QStringLiteral("insert into password (password) values (?)"));
    insert.addBindValue(password);
    if (!insert.exec()) {
        qWarning().noquote() << "project password not stored:" << insert.lastError().text();
        return false;
    }
    return guard.commit();
}

bool DialogDBPassWord::writeConfigPassword(const QString &applicationFolder, const QString &password)
{
    QSettings settings(applicationFolder + QStringLiteral("/Config.ini"), QSettings::IniFormat);
    settings.setIniCodec("GBK");
    settings.setValue(QStringLiteral("System/password"), password);
    // Writes the file now, so that status() reports the result and the file exists when its access
    // is restricted.
    settings.sync();
    // The tool needs the password back as it was typed: its file is the
    // owner's alone.
    return settings.status() == QSettings::NoError && CPrivateFile::keepToOwner(settings.fileName());
}

void DialogDBPassWord::on_butOK_clicked()
{
    const QString text = m_pLineEdit->text();
    if (text.isEmpty()) {
        warn(tr("请输入密码"));
        return;
    }
    if (m_strMode == QLatin1String("2")) {
        CGlobal::instance()->saveAsPassword = text;
        // accept() hides the prompt, but exec() returns only after this slot ends, so the
        // follow-up work still runs inside the caller's exec().
        accept();
        if (m_pProject)
            m_pProject->saveProjectAs();
        return;
    }
    if (m_strMode == QLatin1String("3")) {
        // The database comes first: if it fails, neither Config.ini nor CGlobal is changed and no
        // project is set up. A failure to write Config.ini is only logged.
        if (!storePassword(m_pProject, text)) {
            close();
            return;
        }
        if (!writeConfigPassword(CConfig::instance()->applicationFolder(), text))
            qWarning() << "Config.ini: the workstation password was not written";
        CGlobal::instance()->configPassword = text;
        CGlobal::instance()->passwordMatches = true;
        accept();
        if (m_pMainWindow)
            m_pMainWindow->setupProject(m_strProjectName, m_strProjectDescription);
        return;
    }
    if (storedPassword(m_pProject) != text) {
        // The prompt stays open after a mismatch, so the user can try again.
        warn(tr("密码错误"));
        return;
    }
    CGlobal::instance()->passwordMatches = true;
    accept();
    if (!m_pMainWindow)
        return;
    // Modes 2 and 3 have returned above, which leaves 0 for setup and 1 for attaching.
    if (m_strMode == QLatin1String("0"))
        m_pMainWindow->setupProject(m_strProjectName, m_strProjectDescription);
    else
        m_pMainWindow->attachProject();
}

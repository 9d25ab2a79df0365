#include "MainWindow.h"

#include "CMessageSink.h"
#include "CProject.h"
#include "CSysConfig.h"
#include "CZone.h"
#include "QZoneGraphicsView.h"
#include "XMLProject.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QIcon>
#include <QLabel>
#include <QSettings>
#include <QTcpServer>
#include <QVBoxLayout>
#include <QtDebug>
#include <cstdlib>

namespace {
constexpr int MissingPicturesShown = 10;
const QString EnglishTitle = QStringLiteral("Fire Control Room Graphic Display");

MainWindow::ExitFunction &exitFunction()
{
    static MainWindow::ExitFunction function = [](int code) { std::exit(code); };
    return function;
}
}

void MainWindow::setExitFunction(ExitFunction exit)
{
    exitFunction() = exit ? std::move(exit) : [](int code) { std::exit(code); };
}

MainWindow::MainWindow(QWidget *parent, const QString &appFolder)
    : QWidget(parent)
{
    if (!takeInstancePort()) {
        CMessageSink::show(this, {CMessageSink::Critical, tr("提示"), tr("图形显示装置系统软件运行中!"),
                                  {tr("确定")}, 0});
        exitFunction()(0);
        return;
    }
    const QString folder = appFolder.isEmpty() ? QCoreApplication::applicationDirPath() : appFolder;
    removeSettingsLeftovers(folder);
    settings = new QSettings(folder + QStringLiteral("/config.ini"), QSettings::IniFormat);
    readSettings();

    CSysConfig &config = CSysConfig::instance();
    if (config.m_bEnglishUi) {
        m_bMonitorMode = false;
        setWindowTitle(EnglishTitle);
        setWindowIcon(QIcon(QStringLiteral(":/View/images/main-ico.ico")));
    } else {
        m_bMonitorMode = true;
        setWindowTitle(tr("消防控制室图形显示装置软件"));
    }
    m_pZoneView = new QZoneGraphicsView(this);
    buildLayout();
    show();

    m_pProject = new CProject(this);
    m_bQuitWithoutConfirmation = false;
    m_pLoadingLabel = new QLabel(tr("工程信息载入中..."), this);
    m_pLoadingLabel->setAlignment(Qt::AlignCenter);
    m_pLoadingLabel->setStyleSheet(QStringLiteral("font-size:15px;"));
    m_pLoadingLabel->setGeometry(rect());
    m_pLoadingLabel->show();
    QTimer::singleShot(StageDelayMs, this, &MainWindow::slotStartingUp);
}

MainWindow::~MainWindow()
{
    delete m_pProject;
    delete m_pZoneView;
    delete m_pInstanceServer;
    delete settings;
}

bool MainWindow::takeInstancePort()
{
    auto *server = new QTcpServer(this);
    if (!server->listen(QHostAddress::Any, InstancePort)) {
        delete server;
        return false;
    }
    m_pInstanceServer = server;
    return true;
}

void MainWindow::removeSettingsLeftovers(const QString &appFolder)
{
    const QDir folder(appFolder);
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo &file : files) {
        if (!file.fileName().contains(QLatin1String("config.ini.")))
            continue;
        if (!QFile::remove(file.absoluteFilePath()))
            qWarning().noquote() << "cannot remove settings leftover" << file.absoluteFilePath();
    }
}

QString MainWindow::dutyUserOf(const QString &lastUser)
{
    return lastUser.split(QLatin1Char('!')).first();
}

void MainWindow::readSettings()
{
    CSysConfig &config = CSysConfig::instance();
    config.m_bAutoChange = settings->value(QStringLiteral("/Setting/bAutoChange")).toBool();
    config.m_bShowInfo = settings->value(QStringLiteral("/Setting/bShowInfo")).toBool();
    m_strServerIP = settings->value(QStringLiteral("/Setting/ServerIP")).toString();
    m_strDutyUser = dutyUserOf(settings->value(QStringLiteral("/Users/lastuser")).toString());
    config.m_strLastUser = m_strDutyUser;
    config.m_strSoftName = settings->value(QStringLiteral("/System/SoftName")).toString();
    config.m_strSoftVer = settings->value(QStringLiteral("/System/SoftVer")).toString();
}

// The panels around the picture join this layout as they are built.
void MainWindow::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pZoneView);
    resize(1280, 800);
}

void MainWindow::slotStartingUp()
{
    switch (++m_nStartupStage) {
    case 1:
        loadProject();
        ++m_nStartupStage;
        m_pLoadingLabel->setText(tr("工程底图缓存载入中..."));
        reportMissingPictures();
        QTimer::singleShot(StageDelayMs, this, &MainWindow::slotStartingUp);
        break;
    case 3:
        m_pZoneView->prepareSceneImages();
        QTimer::singleShot(StageDelayMs, this, &MainWindow::slotStartingUp);
        break;
    case 4:
        delete m_pLoadingLabel;
        m_pLoadingLabel = nullptr;
        showFirstZone();
        emit startupFinished();
        break;
    default:
        break;
    }
}

bool MainWindow::loadProject()
{
    m_layoutFile.setFileName(CSysConfig::instance().m_strProjectDir + QStringLiteral("/config.xml"));
    if (!m_layoutFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        CMessageSink::information(this, tr("提示"), tr("无法打开工程文件，请退出系统并检查工程数据！"), tr("确定"));
        return false;
    }
    xmlProject = new XMLProject(&m_layoutFile);
    xmlProject->setParent(this);
    xmlProject->read(m_pProject, m_pZoneView, nullptr, nullptr, nullptr);
    m_pProject->setLayoutReader(xmlProject);
    m_layoutFile.close();
    return true;
}

// One message for all missing pictures: the zones stay empty, not the client.
void MainWindow::reportMissingPictures()
{
    QStringList missing = m_pZoneView->missingPictures();
    if (missing.isEmpty())
        return;
    const int total = missing.size();
    if (total > MissingPicturesShown) {
        missing = missing.mid(0, MissingPicturesShown);
        missing.append(tr("……（共%1个）").arg(total));
    }
    CMessageSink::information(this, tr("提示"), tr("以下底图文件不存在：\n%1").arg(missing.join(QLatin1Char('\n'))),
                              tr("确定"));
}

// Until the project tree picks the zone after the login, the first zone of
// the layout is shown.
void MainWindow::showFirstZone()
{
    const auto &zones = m_pProject->m_mapZones;
    for (auto it = zones.constBegin(); it != zones.constEnd(); ++it) {
        if (m_pZoneView->findScene(it.key())) {
            m_pZoneView->onZoneView(it.key(), it.value()->m_strName, QString());
            return;
        }
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_bQuitWithoutConfirmation) {
        exitFunction()(0);
        return;
    }
    event->ignore();
    const bool leave = CMessageSink::question(this, tr("警告"), tr("是否确认退出系统?"), tr("确定"), tr("取消"));
    if (leave)
        exitFunction()(0);
}

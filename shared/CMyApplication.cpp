#include "CMyApplication.h"

#include "CMessageSink.h"

#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

CMyApplication::CMyApplication(int programNumber, int &argc, char **argv)
    : QApplication(argc, argv),
      m_programNumber(programNumber),
      m_guard(programNumber)
{
    QLoggingCategory::setFilterRules(logRules());
    setQuitOnLastWindowClosed(true);
}

CMyApplication::~CMyApplication()
{
    m_guard.release();
}

QString CMyApplication::logRules()
{
    // Plain qDebug and the "zyn." categories are the programs' traces; the
    // operational lines of the daily logs stay on.
    return QStringLiteral("default.debug=false\nzyn.*.debug=false\nzyn.ops.debug=true");
}

bool CMyApplication::checkSingleInstance()
{
    return m_guard.take(applicationDirPath());
}

bool CMyApplication::loadTranslation(const QString &baseName, const QString &folder)
{
    auto *translator = new QTranslator(this);
    if (!translator->load(baseName, folder)) {
        delete translator;
        return false;
    }
    installTranslator(translator);
    // Qt's own Chinese texts leave the interface as built; a program's own
    // translation makes it another language.
    if (!baseName.startsWith(QLatin1String("qt")))
        CMessageSink::setInterfaceTranslated(true);
    return true;
}

bool CMyApplication::loadQtTranslation(const QString &locale)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return false;
    auto *translator = new QTranslator(application);
    if (!translator->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

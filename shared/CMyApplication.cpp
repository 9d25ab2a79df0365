#include "CMyApplication.h"

#include "CMessageSink.h"

#include <QDebug>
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
    // The interface is Chinese: Qt's own dialogs and buttons (the file
    // dialog, OK and Cancel) read in it too.
    m_pQtChinese = installQtTranslation(QStringLiteral("zh_CN"));
}

CMyApplication::~CMyApplication()
{
    m_guard.release();
}

QString CMyApplication::logRules()
{
    // Plain qDebug and the "zyn." categories are the programs' traces; the
    // operational lines of the daily logs stay on, the outsiders' with them.
    return QStringLiteral("default.debug=false\nzyn.*.debug=false\nzyn.ops.debug=true\nzyn.outsider.debug=true");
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
    // translation makes it another language, and Qt's dialogs stay in Qt's.
    if (!baseName.startsWith(QLatin1String("qt"))) {
        CMessageSink::setInterfaceTranslated(true);
        if (m_pQtChinese) {
            removeTranslator(m_pQtChinese);
            delete m_pQtChinese;
            m_pQtChinese = nullptr;
        }
    }
    return true;
}

QTranslator *CMyApplication::installQtTranslation(const QString &locale)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return nullptr;
    auto *translator = new QTranslator(application);
    if (!translator->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        qWarning().noquote() << "Qt's own texts in" << locale << "not found: its dialogs read in English";
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

bool CMyApplication::loadQtTranslation(const QString &locale)
{
    return installQtTranslation(locale) != nullptr;
}

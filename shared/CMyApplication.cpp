#include "CMyApplication.h"

#include <QTranslator>

CMyApplication::CMyApplication(int programNumber, int &argc, char **argv)
    : QApplication(argc, argv),
      m_programNumber(programNumber),
      m_guard(programNumber)
{
    setQuitOnLastWindowClosed(true);
}

CMyApplication::~CMyApplication()
{
    m_guard.release();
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
    return true;
}

#pragma once

#include "CInstanceGuard.h"

#include <QApplication>

class QTranslator;

// The application object of every program.  The server (1), the configuration
// tool (2) and the layout designer (3) also hold the single-instance guard;
// the monitoring client (0) never takes it.  It switches the programs'
// debug traces off unless the logging rules of the environment ask for them.
class CMyApplication : public QApplication
{
    Q_OBJECT

public:
    CMyApplication(int programNumber, int &argc, char **argv);
    ~CMyApplication() override;

    // The logging rules every program starts with: debug traces off, so
    // that stderr and the daily log files carry warnings, errors and notes.
    // QT_LOGGING_RULES, read after them, switches traces on again.
    static QString logRules();

    bool checkSingleInstance();
    int programNumber() const { return m_programNumber; }

    // Loads <folder>/<baseName>.qm and installs it; false when it is missing.
    // A program's own translation (not Qt's) takes Qt's Chinese texts away.
    bool loadTranslation(const QString &baseName, const QString &folder);
    // Installs Qt's own translation of its dialogs and standard buttons
    // (qtbase_<locale>.qm of the Qt installation) into the running
    // application; false when the installation has none.
    static bool loadQtTranslation(const QString &locale);

private:
    static QTranslator *installQtTranslation(const QString &locale);

    QTranslator *m_pQtChinese = nullptr;
    int m_programNumber;
    CInstanceGuard m_guard;
};

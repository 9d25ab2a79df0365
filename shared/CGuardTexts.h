#pragma once

#include <QString>
#include <QStringList>

// The texts a program shows when the single-instance guard refuses its start.
struct CGuardTexts
{
    QStringList names;        // indexed by program number, entry 0 empty
    QString alreadyRunning;   // appended to the own name when the own program runs
    QString title;
    QString button;
    QString unknownHolder;    // shown when the lock file names no known program

    // Program numbers shared by the three guarded programs.
    enum Program { None = 0, Server = 1, ConfigTool = 2, Designer = 3 };

    static CGuardTexts forProgram(int programNumber);
};

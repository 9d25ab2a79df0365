#pragma once

#include <QString>

class CMyApplication;

// The process-wide preparation of the monitoring client before its main window.
class CClientStartup
{
public:
    // Loads "ZynMonitor" from translations/; true means the English interface.
    // Otherwise Qt's own Chinese texts "qt_zh_CN" of the application folder are used.
    static bool loadTranslation(CMyApplication &app);

    // Creates BackData, Data, Log and sound under the application folder when missing.
    static void createWorkingFolders(const QString &appFolder);

    // The style sheet text: the file decoded as UTF-8 up to its first NUL byte;
    // empty when the file cannot be read.
    static QString readStyleSheet(const QString &path);
};

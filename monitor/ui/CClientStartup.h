#pragma once

#include <QString>
#include <QtGlobal>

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

    // A style sheet is a few KB; a larger file is damaged or hostile and
    // would cost its size several times over in memory.
    static constexpr qint64 maxStyleSheetBytes = 1024 * 1024;

    // The style sheet text: the file decoded as UTF-8 up to its first NUL byte;
    // empty when the file cannot be read or is larger than maxStyleSheetBytes.
    static QString readStyleSheet(const QString &path);
};

#include "CGuardTexts.h"

#include <QCoreApplication>

namespace {

QString translate(const char *context, const char *text)
{
    return QCoreApplication::translate(context, text);
}

CGuardTexts configToolTexts()
{
    CGuardTexts texts;
    texts.names = QStringList{QString(),
                   translate("CMyApplication", "Server program "),
                   translate("CMyApplication", "ZYNNDef program "),
                   translate("CMyApplication", "Graphic Designer program ")};
    texts.alreadyRunning = translate("CMyApplication", "Running Already");
    texts.title = translate("QObject", "Notice");
    texts.button = translate("QObject", "OK");
    texts.unknownHolder = translate("QObject", "无法启动");
    return texts;
}

// The server's box texts are its application object's own; the designer
// takes its title and button from the QApplication context.
CGuardTexts chineseTexts(bool server)
{
    CGuardTexts texts;
    texts.names = QStringList{QString(),
                   translate("CMyApplication", "服务器"),
                   translate("CMyApplication", "配置管理工具"),
                   translate("CMyApplication", "图形组态工具")};
    texts.alreadyRunning = translate("CMyApplication", "已经运行");
    texts.title = server ? translate("CMyApplication", "提示") : translate("QApplication", "提示");
    texts.button = server ? translate("CMyApplication", "确定") : translate("QApplication", "确定");
    // The port may be held by a program whose folder left no lock file here:
    // the box still says what did not start.
    texts.unknownHolder = translate("CMyApplication", "无法启动") + texts.names.value(server ? CGuardTexts::Server : CGuardTexts::Designer);
    return texts;
}

} // namespace

CGuardTexts CGuardTexts::forProgram(int programNumber)
{
    if (programNumber == ConfigTool)
        return configToolTexts();
    return chineseTexts(programNumber == Server);
}

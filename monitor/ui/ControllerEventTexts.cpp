/*
 * Maps a controller's event code to the word the run log files. Two-state codes choose their word
 * by value, mode codes may be left out by controller type, and the others have one fixed word.
 * isTaken and the switch in content list the same codes, so a new code has to be added to both.
 */
#include "ControllerEventTexts.h"

#include "CEventWords.h"

#include <QList>

namespace {
// Values other than 1 and 0 name no state and give an empty text, so code 13 with value 2 has
// nothing to file.
QString eitherWord(int value, const char *on, const char *off)
{
    return value == 1 ? CEventWords::kept(on) : value == 0 ? CEventWords::kept(off) : QString();
}

// The modes a kind of controller has no use for are not filed.
QString unlessType(int controllerType, std::initializer_list<int> types, const char *word)
{
    return QList<int>(types).contains(controllerType) ? QString() : CEventWords::kept(word);
}
} // namespace

bool ControllerEventTexts::isTaken(int code)
{
    return code == 10 || code == 11 || code == 13 || code == 14 || code == 16 || code == 17 || code == 19
           || code == 20 || code == 21 || (code >= 23 && code <= 34);
}

QString ControllerEventTexts::content(int code, int value, int controllerType)
{
    switch (code) {
    case 10: return eitherWord(value, "控制器关机", "控制器开机");
    case 11: return CEventWords::kept("控制器复位");
    case 13: return eitherWord(value, "主电故障", "主电正常");
    case 14: return eitherWord(value, "备电故障", "备电正常");
    case 16: return CEventWords::kept("控制器消音");
    case 17: return eitherWord(value, "控制器通讯故障", "控制器通讯正常");
    case 19: return CEventWords::kept("控制器对时");
    case 20: return eitherWord(value, "网络通讯故障", "网络通讯正常");
    case 21: return eitherWord(value, "远程通讯故障", "远程通讯正常");
    case 23: return CEventWords::kept("控制器自检");
    // The types listed are the ones left out: type 2 gets no text for code 24 but does get one for
    // code 25.
    case 24: return unlessType(controllerType, {2, 6}, "手动允许");
    case 25: return unlessType(controllerType, {6}, "自动允许");
    case 26: return unlessType(controllerType, {2, 3, 4, 6}, "喷洒允许");
    case 27: return unlessType(controllerType, {2, 6}, "手动禁止");
    case 28: return unlessType(controllerType, {6}, "自动禁止");
    case 29: return CEventWords::kept("部分自动");
    case 30: return CEventWords::kept("模拟联动");
    case 31: return unlessType(controllerType, {2, 3, 4, 6}, "喷洒禁止");
    case 32: return CEventWords::kept("操作级别-0");
    case 33: return CEventWords::kept("操作级别-I");
    case 34: return CEventWords::kept("操作级别-II");
    default: return QString();
    }
}

/*
 * Builds the text keys under which events count as one state, and decides which events a reset or
 * a zone message reaches. The keys nest: a state key extends a device key, which extends a
 * controller key, so a change to one format changes the longer ones too.
 */
#include "CEventIdentity.h"

QString CEventIdentity::controllerKey(int com, int controller)
{
    return QString::number(com) + QLatin1Char('.') + QString::number(controller);
}

QString CEventIdentity::deviceKey(int com, int controller, int loop, int address, const QString &label)
{
    // A label with '*' stays the key even when an address is given. Link 1, controller 3, loop 2,
    // address 5 gives "1.3|2.5"; with loop and address 0 the label follows the bar.
    const bool addressed = (loop != 0 || address != 0) && !label.contains(QLatin1Char('*'));
    const QString device = addressed ? QString::number(loop) + QLatin1Char('.') + QString::number(address) : label;
    return controllerKey(com, controller) + QLatin1Char('|') + device;
}

QString CEventIdentity::stateKey(int com, int controller, int number, int loop, int address, const QString &label)
{
    return stateKey(deviceKey(com, controller, loop, address, label), number);
}

QString CEventIdentity::stateKey(const QString &deviceKey, int number)
{
    return deviceKey + QLatin1Char('|') + QString::number(number);
}

bool CEventIdentity::resetCovers(int resetCom, int resetController, int com, int controller)
{
    if (resetController != 0)
        return com == resetCom && controller == resetController;
    return resetCom == 0 || com == resetCom;
}

namespace {
constexpr int ZoneDigits = 6;
constexpr int UdpSeriesType = 240;

bool isNoCode(const QString &code)
{
    // Empty or non-numeric text also converts to 0 and so counts as no code.
    return code.toLongLong() == 0;
}
} // namespace

bool CEventIdentity::namesZone(int controllerType, int loop, int address, const QString &code)
{
    return controllerType == UdpSeriesType && loop > 0 && address == 0 && isNoCode(code);
}

bool CEventIdentity::isInZone(int zone, int address, const QString &code)
{
    // "0000020301" begins with "000002", so it lies in zone 2.
    return address != 0 && !isNoCode(code) && code.left(ZoneDigits).toInt() == zone;
}

/*
 * Draws the storm's messages, encodes and decodes them, and keeps the picture they should leave.
 * steps() gives a flat sending order, deviceRest() turns a step into the bytes after a datagram's
 * sequence byte, and stepOf() reads a step back from a whole datagram. apply() folds steps into a
 * set of states, which relies on the qHash here. prepareSite() writes the accounts the stations
 * log in with.
 */
#include "StormPlan.h"

#include "CAlarmSite.h"
#include "CFakeUdpController.h"

#include <QRandomGenerator>

#include <algorithm>

uint qHash(const StormState &state, uint seed)
{
    // Sixteen bits a field, so states differ in the packed key while each field is within 0 to
    // 65535: number 7, controller 2, loop 1, address 5 give 0x0007000200010005.
    return ::qHash(quint64(state.number) << 48 | quint64(state.controller) << 32 | quint64(state.loop) << 16
                       | quint64(state.address),
                   seed);
}

namespace StormPlan {

QString timeStation()
{
    return QStringLiteral("clock");
}

QList<StormStep> steps(const Shape &shape)
{
    const int block = 8;
    QRandomGenerator random(shape.seed);
    QList<QList<QList<StormStep>>> devices;
    for (int c = 1; c <= shape.controllers; ++c) {
        devices.append(QList<QList<StormStep>>());
        for (int d = 0; d < shape.devicesPerController; ++d) {
            QList<quint8> codes{kFire, kFault, kFaultEnds, kIsolation, kIsolationEnds};
            std::shuffle(codes.begin(), codes.end(), random);
            // Fire is dropped after the shuffle, so each device draws on the generator for five
            // codes and the other devices keep their order with or without this option.
            if (shape.firelessThird && d % 3 == 0)
                codes.removeAll(kFire);
            QList<StormStep> deviceSteps;
            for (quint8 code : codes)
                deviceSteps << StormStep{c, 1 + d / 100, 1 + d % 100, code};
            // A hundred addresses fill a loop: device 250 is loop 3, address 51.
            devices.last() << deviceSteps;
        }
    }
    QList<StormStep> result;
    // Within a block, each controller sends one round for its eight devices before the next
    // controller's turn. A device without fire has four steps, hence the size check in the fifth
    // round.
    for (int first = 0; first < shape.devicesPerController; first += block)
        for (int round = 0; round < 5; ++round)
            for (const QList<QList<StormStep>> &controller : qAsConst(devices))
                for (int d = first; d < qMin(first + block, int(controller.size())); ++d)
                    if (round < controller.at(d).size())
                        result << controller.at(d).at(round);
    return result;
}

StormState stateOf(const StormStep &step, int number)
{
    return StormState{number, step.controller, step.loop, step.address};
}

void apply(QSet<StormState> &states, const StormStep &step)
{
    // The order is shuffled, so an end may come before its start: removing an absent state changes
    // nothing, and the later start then stays in the picture.
    if (step.code == kFire)
        states.insert(stateOf(step, kFireNumber));
    else if (step.code == kFault)
        states.insert(stateOf(step, kFaultNumber));
    else if (step.code == kFaultEnds)
        states.remove(stateOf(step, kFaultNumber));
    else if (step.code == kIsolation)
        states.insert(stateOf(step, kIsolationNumber));
    else if (step.code == kIsolationEnds)
        states.remove(stateOf(step, kIsolationNumber));
}

QByteArray deviceRest(const StormStep &step, const QDateTime &time)
{
    QByteArray rest = QByteArray::fromHex("0001012c05") + CFakeUdpController::timeBytes(time) + QByteArray(40, '\0')
                      + QByteArray::fromHex("01020304050607");
    rest[0] = char(step.loop >> 8);
    rest[1] = char(step.loop & 0xFF);
    rest[2] = char(step.address >> 8);
    rest[3] = char(step.address & 0xFF);
    // The code bytes follow the 5 leading bytes, the time and 40 zeros: 51 when the time takes 6.
    // Controller and loop get one byte each here, so the number is unique only while both stay
    // below 256.
    const int code = 51;
    rest[code] = char(step.controller);
    rest[code + 1] = char(step.loop);
    rest[code + 2] = char(step.address >> 8);
    rest[code + 3] = char(step.address & 0xFF);
    return rest;
}

// A numbered datagram: head 7E 01 02 02, LEN, code, panel, sequence, then
// the rest (loop and address first, two bytes each).
StormStep stepOf(const QByteArray &datagram)
{
    const int code = 5;
    const int rest = 8;
    if (datagram.size() < rest + 4)
        return StormStep{};
    // The high byte comes first, as deviceRest() writes it. The quint8 casts keep a byte of 0x80
    // or more from turning negative where char is signed.
    const auto twoBytes = [&](int at) { return int(quint8(datagram.at(at))) << 8 | quint8(datagram.at(at + 1)); };
    return StormStep{quint8(datagram.at(code + 1)), twoBytes(rest), twoBytes(rest + 2), quint8(datagram.at(code))};
}

// The accounts file as the server reads it: the lines, base64 three times.
bool prepareSite(CAlarmSite &site, int clients)
{
    if (!site.prepareFolder() || !site.setServerMode(2))
        return false;
    QByteArray accounts;
    for (int i = 0; i < clients; ++i)
        accounts += "user|op" + QByteArray::number(i) + "|pw|Local\n";
    accounts += "user|" + timeStation().toLatin1() + "|pw|Local\n";
    accounts += "PassWord|qzw\n";
    for (int round = 0; round < 3; ++round)
        accounts = accounts.toBase64();
    return site.folder().writeFile(QStringLiteral("FireServerInfo.cfg"), accounts);
}

} // namespace StormPlan

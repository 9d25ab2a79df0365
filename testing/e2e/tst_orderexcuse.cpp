#include "CClientPicture.h"
#include "COrderExcuse.h"
#include "OrderCodes.h"

#include <QtTest>

namespace {
constexpr int Link = 4;
constexpr int Panel = 1;

// A clock that stands still: a message of a device repeats its bytes at the
// same place in a new count.
const QDateTime Still(QDate(2024, 3, 5), QTime(7, 8, 9));

QString fireOf(int address)
{
    return CClientPicture::stateOf(Link, Panel, address, CClientPicture::FireNumber);
}

QString faultOf(int address)
{
    return CClientPicture::stateOf(Link, Panel, address, CClientPicture::FaultNumber);
}

// A link's datagrams as the server saw them, written by hand, one token
// each in arrival order: "count.place:what[:address]" or, for heartbeats,
// "count.first-last:beat"; what is beat, fire, fault, faultend, reset or
// start, of controller 1 unless "/2" names another ("start/2").  A place
// missing from a count is a datagram that never arrived.  A last field
// "later" stamps the message a second past the still clock.
QList<COrderLink::Arrival> arrivalsOf(const QString &text)
{
    static const QHash<QString, quint8> codes{{QStringLiteral("beat"), OrderCodes::Beat},
                                              {QStringLiteral("fire"), OrderCodes::Fire},
                                              {QStringLiteral("fault"), OrderCodes::Fault},
                                              {QStringLiteral("faultend"), OrderCodes::FaultEnd},
                                              {QStringLiteral("reset"), OrderCodes::Reset},
                                              {QStringLiteral("start"), OrderCodes::StartReport}};
    QList<COrderLink::Arrival> arrivals;
    for (const QString &token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList fields = token.split(QLatin1Char(':'));
        const int count = fields.at(0).section(QLatin1Char('.'), 0, 0).toInt();
        const QString places = fields.at(0).section(QLatin1Char('.'), 1, 1);
        const int first = places.section(QLatin1Char('-'), 0, 0).toInt();
        const int last = places.contains(QLatin1Char('-')) ? places.section(QLatin1Char('-'), 1, 1).toInt() : first;
        const quint8 code = codes.value(fields.at(1).section(QLatin1Char('/'), 0, 0));
        const QString sender = fields.at(1).section(QLatin1Char('/'), 1, 1);
        const quint8 panel = sender.isEmpty() ? quint8(Panel) : quint8(sender.toInt());
        const int address = fields.value(2).toInt();
        const QDateTime stamp = fields.value(3) == QLatin1String("later") ? Still.addSecs(1) : Still;
        for (int position = first; position <= last; ++position) {
            QByteArray rest;
            if (code == OrderCodes::Fire || code == OrderCodes::Fault || code == OrderCodes::FaultEnd)
                rest = CFakeUdpController::deviceRest(stamp, address);
            else if (code == OrderCodes::Reset)
                rest = CFakeUdpController::controllerRest(stamp);
            else if (code == OrderCodes::StartReport)
                rest = CFakeUdpController::startReportRest(stamp, quint16(count));
            const quint8 place = quint8(position & 0xFF);
            arrivals.append({place, CFakeUdpController::message(code, panel, place, rest), count, 0, position,
                             panel, code, address, code == OrderCodes::Beat});
        }
    }
    // Numbered as the link numbers: each count's places after the counts
    // before it.
    QMap<int, int> placesOf;
    for (const COrderLink::Arrival &arrival : arrivals)
        placesOf[arrival.count] = qMax(placesOf.value(arrival.count), arrival.position + 1);
    for (COrderLink::Arrival &arrival : arrivals) {
        for (auto before = placesOf.cbegin(); before != placesOf.cend() && before.key() < arrival.count; ++before)
            arrival.index += before.value();
        arrival.index += arrival.position;
    }
    return arrivals;
}
} // namespace

// The excuse of the order model (COrderExcuse) fed histories made by hand:
// where the server's answer is plainly wrong nothing excuses it, where
// another controller history makes the same datagrams and the server's
// answer is right in it the divergence is excused, where the site guide
// leaves two readings open after a start it is ambiguous (never excused),
// and a state missing is neither.
class tst_OrderExcuse : public QObject
{
    Q_OBJECT

private slots:
    void handMadeArrivals_data()
    {
        QTest::addColumn<QString>("arrivals");
        QTest::addColumn<QList<int>>("silentCounts");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("ambiguity");

        // Old count: a reset at 30 ahead of the place that proves the
        // restart; new count: the proof (a fault where a heartbeat was),
        // then a fire sent once, in order, 40 places after it.
        const QString fireAfterProof =
            QStringLiteral("0.0-29:beat 0.30:reset 0.31-40:beat 1.0:fault:3 1.1-39:beat 1.40:fire:2");
        QTest::newRow("a fire 40 places after the proof, shown nowhere")
            << fireAfterProof << QList<int>{1} << QStringLiteral("missing") << fireOf(2) << QString() << QString();
        QTest::newRow("a fire 40 places after the proof, its reset 5 later, shown")
            << fireAfterProof + QStringLiteral(" 1.41-44:beat 1.45:reset") << QList<int>{1}
            << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        // The count that began with a report decides: nothing of it moves.
        const QString reportedAfterUnreported = QStringLiteral(
            "0.0-29:beat 0.30:reset 0.31-40:beat 1.0:fault:3 1.1-10:beat 2.0:start 2.1:fire:2");
        QTest::newRow("a reported start after an unreported one, its fire shown nowhere")
            << reportedAfterUnreported << QList<int>{1} << QStringLiteral("missing") << fireOf(2)
            << QString() << QString();
        QTest::newRow("a reported start after an unreported one, its fire reset, shown")
            << reportedAfterUnreported + QStringLiteral(" 2.2:reset") << QList<int>{1} << QStringLiteral("ended shown")
            << fireOf(2) << QString() << QString();
        // The unreported count's fire and reset could be the old count's
        // (its heartbeats repeat the old count's bytes), but the copy of the
        // fire that comes after the reported start is a copy of the fire
        // taken before it: no excuse moves it.  The reported count has not
        // filled place 10, so the copy could be that count's own fire there.
        QTest::newRow("a copy of the unreported count's fire after a reported start, shown")
            << QStringLiteral("0.0-9:beat 1.0-9:beat 1.10:fire:2 1.11:reset 2.0:start 2.1-3:beat 1.10:fire:2")
            << QList<int>{1} << QStringLiteral("ended shown") << fireOf(2) << QString()
            << COrderExcuse::oldCopyShownUnfilled();
        // The new count sends the same fire at the same place as the old
        // count did before its reset: the server cannot tell it from the
        // old one's copy, but it does not hide it.
        QTest::newRow("the new count's fire repeating the old count's bytes, shown nowhere")
            << QStringLiteral("0.0-9:beat 0.10:fire:2 0.11:reset 1.0-9:beat 1.10:fire:2") << QList<int>{1}
            << QStringLiteral("missing") << fireOf(2) << QString() << QString();

        // The old count's fire just before the restart, at 20; the new
        // count proves its restart at 5 and is reset at 6.  Had the restart
        // come just before the fire, the fire would be the new count's, at
        // 20, after the reset.
        const QString shownBeforeProof = QStringLiteral("0.0-19:beat 0.20:fire:2 1.0-4:beat 1.5:fault:3 1.6:reset");
        QTest::newRow("the old count's fire could be the new count's, after its reset")
            << shownBeforeProof << QList<int>{1} << QStringLiteral("ended shown") << fireOf(2)
            << COrderExcuse::oldShowsInNewCount() << QString();
        QTest::newRow("the same, the new count's own message at the fire's place since")
            << shownBeforeProof + QStringLiteral(" 1.7-25:beat") << QList<int>{1} << QStringLiteral("ended shown")
            << fireOf(2) << QString() << QString();
        QTest::newRow("the same, the restart reported")
            << shownBeforeProof << QList<int>{} << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        QTest::newRow("the same fire hidden is never excused")
            << shownBeforeProof << QList<int>{1} << QStringLiteral("missing") << fireOf(2) << QString() << QString();
        // The old count's place 0 never arrived: the new count's reset at 0
        // could be the old count's, sent before its fire.
        const QString resetAtOldPlace = QStringLiteral("0.1-19:beat 0.20:fire:2 0.21-30:beat 1.0:reset");
        QTest::newRow("the new count's reset could be the old count's, before the fire")
            << resetAtOldPlace << QList<int>{1} << QStringLiteral("ended shown") << fireOf(2)
            << COrderExcuse::newEndsInOldCount() << QString();
        // Its fault at 1, where the old count had a heartbeat, is the new
        // count's; so was its place 0 once it numbered a window past it.
        QTest::newRow("the same once the new count is a window on")
            << resetAtOldPlace + QStringLiteral(" 1.1:fault:4 1.2-64:beat") << QList<int>{1}
            << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        // With the old count's place 0 taken, the reset proves the restart;
        // had it come just before the fire, the fire would be the new
        // count's, after the reset.
        QTest::newRow("the same, the old count's place 0 arrived")
            << QStringLiteral("0.0:beat ") + resetAtOldPlace << QList<int>{1} << QStringLiteral("ended shown")
            << fireOf(2) << COrderExcuse::oldShowsInNewCount() << QString();

        // The old count's fault at 251 comes after its restoration at 256,
        // and is kept as history; a restart nobody reported is proven at 0
        // (the old count's 256 had other bytes).  A count that began without
        // a report may have begun anywhere: had it begun at 251, five places
        // before the proof, the fault would be its own, and on.
        const QString faultBehindProof = QStringLiteral(
            "0.0-250:beat 0.252-255:beat 0.256:faultend:2 0.257-265:beat 0.251:fault:2 1.0:fire:3");
        QTest::newRow("a fault kept as history before a proof, behind the proof in the new count")
            << faultBehindProof << QList<int>{1} << QStringLiteral("ended shown") << faultOf(2)
            << COrderExcuse::oldShowsInNewCount() << QString();
        // Places 252 to 255 of such a count never arrived, so it numbered
        // nothing past 59.
        QTest::newRow("the same, the new count at 60")
            << faultBehindProof + QStringLiteral(" 1.1-60:beat") << QList<int>{1} << QStringLiteral("ended shown")
            << faultOf(2) << QString() << QString();
        QTest::newRow("the same fault hidden")
            << faultBehindProof << QList<int>{1} << QStringLiteral("missing") << faultOf(2) << QString()
            << QString();
        // The old count's fire (or fault) at 40, then the network repeats
        // its heartbeat at 5; a restart nobody reported, proven by a fault
        // at 0, and the new count's reset (or restoration) at 5.  Had the
        // restart come before the fire, the fire would be the new count's,
        // at 40, after the reset, and the heartbeat one the network held
        // back 75 numbered messages: less than a lap, which the network may.
        const QString repeatAfterShown = QStringLiteral("0.0-39:beat 0.40:%1:21 0.5:beat 1.0:fault:22 1.1-4:beat 1.5:%2");
        QTest::newRow("the old count's fire before a repeated heartbeat could be the new count's, after its reset")
            << repeatAfterShown.arg(QStringLiteral("fire"), QStringLiteral("reset")) << QList<int>{1}
            << QStringLiteral("ended shown") << fireOf(21) << COrderExcuse::oldShowsInNewCount() << QString();
        QTest::newRow("the same with a fault and its restoration")
            << repeatAfterShown.arg(QStringLiteral("fault"), QStringLiteral("faultend:21")) << QList<int>{1}
            << QStringLiteral("ended shown") << faultOf(21) << COrderExcuse::oldShowsInNewCount() << QString();
        // The new count's own heartbeat at 40 shows the fire was the old
        // count's, before the reset.
        QTest::newRow("the same fire, the new count's own message at its place since")
            << repeatAfterShown.arg(QStringLiteral("fire"), QStringLiteral("reset")) + QStringLiteral(" 1.6-41:beat")
            << QList<int>{1} << QStringLiteral("ended shown") << fireOf(21) << QString() << QString();
        // The old count a lap and more on: the heartbeat repeated from 220
        // places back would have been held back 265 numbered messages,
        // longer than the server keeps any count's places.
        QTest::newRow("the same fire, the heartbeat repeated from more than a lap before the new count's reset")
            << QStringLiteral("0.0-299:beat 0.300:fire:21 0.80:beat 1.0:fault:22 1.1-4:beat 1.5:reset")
            << QList<int>{1} << QStringLiteral("ended shown") << fireOf(21) << QString() << QString();
        // The new count's reset at 16 comes before the fault at 1 proves the
        // restart, the network repeats it after, and the new count's fire at
        // 0 comes last.  Had the restart come just before the proof, the
        // reset and its repeat would be one message of the old count.
        const QString resetRepeatedAfterProof =
            QStringLiteral("0.0:beat 0.1:reset 0.2-3:beat 1.2-3:beat 1.16:reset 1.1:fault:5 1.16:reset 1.0:fire:3");
        QTest::newRow("a reset before the proof, repeated after it, could be the old count's")
            << resetRepeatedAfterProof << QList<int>{1} << QStringLiteral("ended shown") << fireOf(3)
            << COrderExcuse::newEndsInOldCount() << QString();
        QTest::newRow("the same, the reset's first arrival after the proof")
            << QStringLiteral("0.0:beat 0.1:reset 0.2-3:beat 1.2-3:beat 1.1:fault:5 1.16:reset 1.0:fire:3")
            << QList<int>{1} << QStringLiteral("ended shown") << fireOf(3) << QString() << QString();
        // The network repeats the new count's fault as well: it may be the
        // new count's own, after the reset.
        const QString faultAndResetRepeated = QStringLiteral(
            "0.0:beat 0.1:reset 0.2-3:beat 1.2-3:beat 1.9:fault:4 1.16:reset 1.1:fault:5 1.16:reset 1.9:fault:4");
        QTest::newRow("a fault and a reset before the proof, both repeated after it")
            << faultAndResetRepeated << QList<int>{1} << QStringLiteral("ended shown") << faultOf(4)
            << COrderExcuse::newEndsInOldCount() << QString();
        QTest::newRow("the same fault hidden is never excused")
            << faultAndResetRepeated << QList<int>{1} << QStringLiteral("missing") << faultOf(4) << QString() << QString();
        QTest::newRow("the same fire hidden after a reset repeated is never excused")
            << resetRepeatedAfterProof << QList<int>{1} << QStringLiteral("missing") << fireOf(3) << QString() << QString();
        QTest::newRow("the same fire hidden after a repeated heartbeat is never excused")
            << repeatAfterShown.arg(QStringLiteral("fire"), QStringLiteral("reset")) << QList<int>{1}
            << QStringLiteral("missing") << fireOf(21) << QString() << QString();

        // A clock that stands still: the old count's fault at 3, 9 and 13,
        // each arriving after its restoration at 19; a restart nobody
        // reported, proven at 0, the new count's restoration at 1 and its
        // heartbeat at 3.  Had the restart come before the fault at 9, the
        // faults at 9 and 13 would be the new count's, after its
        // restoration, and the one at 3 (its place in the new count a
        // heartbeat's) the old count's, held back.
        const QString faultsAfterTheirEnd = QStringLiteral(
            "0.0-2:beat 0.4-8:beat 0.10-12:beat 0.14-18:beat 0.19:faultend:2 0.20-21:beat 0.9:fault:2 0.13:fault:2 "
            "0.3:fault:2 1.0:fault:3 1.1:faultend:2 1.2-4:beat");
        QTest::newRow("the old count's faults on places the new count has not filled could be the new count's")
            << faultsAfterTheirEnd << QList<int>{1} << QStringLiteral("ended shown") << faultOf(2)
            << COrderExcuse::oldShowsInNewCount() << QString();
        // The new count's own heartbeats on both places since: every fault
        // was the old count's.
        QTest::newRow("the same once the new count filled their places")
            << faultsAfterTheirEnd + QStringLiteral(" 1.5-14:beat") << QList<int>{1} << QStringLiteral("ended shown")
            << faultOf(2) << QString() << QString();
        QTest::newRow("the same fault hidden is never excused")
            << faultsAfterTheirEnd << QList<int>{1} << QStringLiteral("missing") << faultOf(2) << QString() << QString();

        // Heartbeats carry no clock: the new count's heartbeat at 20 repeats
        // the one two counts back at 20.  The fault shown just before the
        // proof at 0, at 20 of the reported count, could be the new count's,
        // after its reset at 1, and that heartbeat a copy the network held
        // back from two counts before.
        const QString beatLikeTwoCountsBack =
            QStringLiteral("0.0-29:beat 1.0:start 1.1-19:beat 1.20:fault:2 2.0:fault:3 2.1:reset 2.2-25:beat");
        QTest::newRow("a heartbeat on the place given on doubt repeats one of two counts back")
            << beatLikeTwoCountsBack << QList<int>{2} << QStringLiteral("ended shown") << faultOf(2)
            << COrderExcuse::oldShowsInNewCount() << QString();
        // Every heartbeat at byte 20 before it numbered more than a lap
        // before it: no copy of one can come, it is the new count's own.
        QTest::newRow("the same heartbeat more than a lap after those it repeats")
            << QStringLiteral("0.0-29:beat 1.0:start 1.1-275:beat 1.276:fault:2 2.0:fault:3 2.1:reset 2.2-25:beat")
            << QList<int>{2} << QStringLiteral("ended shown") << faultOf(2) << QString() << QString();
        // Two counts back had a fault at 20, no heartbeat: nothing makes the
        // new count's heartbeat a copy.
        QTest::newRow("the same with no heartbeat at its byte before")
            << QStringLiteral("0.0-19:beat 0.20:fault:4 0.21-29:beat 1.0:start 1.1-19:beat 1.20:fault:2 2.0:fault:3 "
                              "2.1:reset 2.2-25:beat")
            << QList<int>{2} << QStringLiteral("ended shown") << faultOf(2) << QString() << QString();
        QTest::newRow("the fault hidden after a heartbeat like two counts back is never excused")
            << beatLikeTwoCountsBack << QList<int>{2} << QStringLiteral("missing") << faultOf(2) << QString() << QString();

        // Two restarts nobody reported, one after the other: the first count
        // sends only its restoration at 0 (the proof), the second its
        // heartbeat at 1 and reset at 2, then its fault at 0 (the second
        // proof).  Had the first restart come before the fault at 10, and
        // the first count sent the heartbeat and the reset too, the fault
        // would be on: the second count began only at its fault at 0.
        const QString twoSilentCounts =
            QStringLiteral("0.0-9:beat 0.10:fault:2 0.11:beat 1.0:faultend:3 2.1:beat 2.2:reset 2.0:fault:4");
        QTest::newRow("two restarts nobody reported, the second one's reset read as the first one's")
            << twoSilentCounts << QList<int>{1, 2} << QStringLiteral("ended shown") << faultOf(2)
            << COrderExcuse::newEndsInOldCount() << QString();
        // The second count's reset comes after its proof: it is that
        // count's in every history, and ends the fault.
        QTest::newRow("the same, the second count's reset after its proof")
            << QStringLiteral("0.0-9:beat 0.10:fault:2 0.11:beat 1.0:faultend:3 2.1:beat 2.0:fault:4 2.2:reset")
            << QList<int>{1, 2} << QStringLiteral("ended shown") << faultOf(2) << QString() << QString();
        // The first count reported its start: nothing of it moves.
        QTest::newRow("the same, the first start reported")
            << QStringLiteral("0.0-9:beat 0.10:fault:2 0.11:beat 1.0:start 2.1:beat 2.2:reset 2.0:fault:4")
            << QList<int>{2} << QStringLiteral("ended shown") << faultOf(2) << QString() << QString();
        QTest::newRow("the same fault hidden after two restarts nobody reported is never excused")
            << twoSilentCounts << QList<int>{1, 2} << QStringLiteral("missing") << faultOf(2) << QString()
            << QString();

        // A reported start whose heartbeats at 3 and 4 repeat the count
        // before's there byte for byte: copies, so its places 3 and 4 stay
        // free.  A restart nobody reported then sends a fault at 3 and its
        // reset at 4 before its fault at 0 proves it.  Had the reset been
        // the reported count's own at 4, held back by the network, the
        // later fault would be on.
        const QString resetBeforeProof = QStringLiteral("0.0-9:beat 1.0:start 1.1-6:beat 2.3:fault:1 2.4:reset "
                                                        "2.0:fault:4 2.1-2:beat");
        QTest::newRow("a reset before the proof at a place the reported count left to copies")
            << resetBeforeProof << QList<int>{2} << QStringLiteral("ended shown") << faultOf(1)
            << COrderExcuse::newEndsInOldCount() << QString();
        QTest::newRow("the same, a restoration at the reported count's place nothing arrived at")
            << QStringLiteral("0.0-2:beat 1.0:start 1.1-2:beat 2.3:fault:1 2.4:faultend:1 2.0:fault:4 2.1-2:beat")
            << QList<int>{2} << QStringLiteral("ended shown") << faultOf(1) << COrderExcuse::newEndsInOldCount()
            << QString();
        // The reported count's own restoration of another device at 4: the
        // reset there is the later count's, whatever else arrived.
        QTest::newRow("the same, the reported count's own message at the reset's place")
            << QStringLiteral("0.0-9:beat 1.0:start 1.1-3:beat 1.4:faultend:5 1.5-6:beat 2.3:fault:1 2.4:reset "
                              "2.0:fault:4 2.1-2:beat")
            << QList<int>{2} << QStringLiteral("ended shown") << faultOf(1) << QString() << QString();
        QTest::newRow("the same, the reset after the proof")
            << QStringLiteral("0.0-9:beat 1.0:start 1.1-6:beat 2.3:fault:1 2.0:fault:4 2.4:reset 2.1-2:beat")
            << QList<int>{2} << QStringLiteral("ended shown") << faultOf(1) << QString() << QString();
        // The reported count numbered a window past 4: the server keeps no
        // place of it there to give the reset.
        QTest::newRow("the same, the reset's place a window behind the reported count's newest")
            << QStringLiteral("0.0-9:beat 1.0:start 1.1-70:beat 2.3:fault:1 2.4:reset 2.0:fault:4 2.1-2:beat")
            << QList<int>{2} << QStringLiteral("ended shown") << faultOf(1) << QString() << QString();
        QTest::newRow("the same, the start before the fault reported")
            << QStringLiteral("0.0-9:beat 1.0:start 1.1-6:beat 2.0:start 2.3:fault:1 2.4:reset 2.1-2:beat")
            << QList<int>{} << QStringLiteral("ended shown") << faultOf(1) << QString() << QString();
        QTest::newRow("the fault hidden after a reset before the proof is never excused")
            << resetBeforeProof << QList<int>{2} << QStringLiteral("missing") << faultOf(1) << QString() << QString();

        // The old count's fire at 10, reset at 11; after a reported start
        // the network repeats the fire.  The new count has numbered up to 3:
        // the copy could be its own fire at 10 on a clock that stands still.
        const QString copyOfEnded =
            QStringLiteral("0.0-9:beat 0.10:fire:2 0.11:reset 1.0:start 1.1-3:beat 0.10:fire:2");
        QTest::newRow("a copy of the old count's ended fire where the new count has not been, shown")
            << copyOfEnded << QList<int>{} << QStringLiteral("ended shown") << fireOf(2) << QString()
            << COrderExcuse::oldCopyShownUnfilled();
        QTest::newRow("the same copy of a fault after its restoration")
            << QStringLiteral("0.0-9:beat 0.10:fault:2 0.11:faultend:2 1.0:start 1.1-3:beat 0.10:fault:2")
            << QList<int>{} << QStringLiteral("ended shown") << faultOf(2) << QString()
            << COrderExcuse::oldCopyShownUnfilled();
        // Without a report of the start the server cannot know the copy
        // arrives in another count (what proves the start is another matter).
        QTest::newRow("the same copy after a start nobody reported")
            << QStringLiteral("0.0-9:beat 0.10:fire:2 0.11:reset 1.0-3:beat 0.10:fire:2") << QList<int>{}
            << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        // In a network each controller reports its start: the copy comes
        // before the report at 1, and nothing past 1 is numbered until that
        // report is acknowledged.
        QTest::newRow("the same copy between two reports of the start")
            << QStringLiteral("0.0-9:beat 0.10:fire:2 0.11:reset 1.0:start 0.10:fire:2 1.1:start 1.2-3:beat")
            << QList<int>{} << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        // The network repeats the report at 1 after the copy: its first
        // came before it.
        QTest::newRow("the same copy after both reports, one of them repeated after it")
            << QStringLiteral("0.0-9:beat 0.10:fire:2 0.11:reset 1.0-1:start 1.2-3:beat 0.10:fire:2 1.1:start")
            << QList<int>{} << QStringLiteral("ended shown") << fireOf(2) << QString()
            << COrderExcuse::oldCopyShownUnfilled();
        // A network of two: controller 1 reports first, then the copy of its
        // old fire, then controller 2's report.  Controller 1 numbers on
        // once its own report is acknowledged, past controller 2's report
        // before that one arrives: the copy could be its fire at 10.
        const QString copyBeforeSecondReport =
            QStringLiteral("0.0-9:beat 0.10:fire:2 0.11:reset 1.0:start 0.10:fire:2 1.1:start/2");
        QTest::newRow("a network's copy after its controller's report, before another's, shown")
            << copyBeforeSecondReport + QStringLiteral(" 1.2-3:beat") << QList<int>{}
            << QStringLiteral("ended shown") << fireOf(2) << QString() << COrderExcuse::oldCopyShownUnfilled();
        // Controller 2 numbers its heartbeat at 2 only once its report,
        // come after the copy, is acknowledged: the copy was numbered
        // before 2, so it is no message of the new count at 10.
        QTest::newRow("the same copy, the later reporter's heartbeat before its place")
            << copyBeforeSecondReport + QStringLiteral(" 1.2:beat/2 1.3:beat") << QList<int>{}
            << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        QTest::newRow("the same copy, the later reporter's heartbeat past its place")
            << copyBeforeSecondReport + QStringLiteral(" 1.2-3:beat 1.12:beat/2") << QList<int>{}
            << QStringLiteral("ended shown") << fireOf(2) << QString() << COrderExcuse::oldCopyShownUnfilled();
        // Its heartbeat at 2 repeats the old count's there byte for byte:
        // the server cannot tell it from that one's copy.
        QTest::newRow("the same copy, the later reporter's heartbeat like the old count's at its place")
            << QStringLiteral("0.0-1:beat 0.2:beat/2 0.3-9:beat 0.10:fire:2 0.11:reset 1.0:start 0.10:fire:2 "
                              "1.1:start/2 1.2:beat/2 1.3:beat")
            << QList<int>{} << QStringLiteral("ended shown") << fireOf(2) << QString()
            << COrderExcuse::oldCopyShownUnfilled();
        // Controller 2's report came before the copy: its heartbeat may have
        // been numbered before the copy's place.
        QTest::newRow("a network's copy after both reports, the second reporter's heartbeat before its place")
            << QStringLiteral("0.0-9:beat 0.10:fire:2 0.11:reset 1.0:start 1.1:start/2 0.10:fire:2 1.2:beat/2")
            << QList<int>{} << QStringLiteral("ended shown") << fireOf(2) << QString()
            << COrderExcuse::oldCopyShownUnfilled();
        QTest::newRow("the network's copy before another's report, the fire hidden")
            << copyBeforeSecondReport + QStringLiteral(" 1.2-3:beat") << QList<int>{}
            << QStringLiteral("missing") << fireOf(2) << QString() << QString();
        QTest::newRow("the same copy, the fire hidden")
            << copyOfEnded << QList<int>{} << QStringLiteral("missing") << fireOf(2) << QString() << QString();
        // What comes is no copy of what the old count took at 10: its clock
        // reads a second later.
        QTest::newRow("a fire at the old count's place, its bytes a second later than the one taken there")
            << QStringLiteral("0.0-9:beat 0.10:fire:2 0.11:reset 1.0:start 1.1-3:beat 0.10:fire:2:later")
            << QList<int>{} << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        QTest::newRow("the same copy, the new count's own heartbeat at 10 before it")
            << QStringLiteral("0.0-9:beat 0.10:fire:2 0.11:reset 1.0:start 1.1-12:beat 0.10:fire:2") << QList<int>{}
            << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        QTest::newRow("the same copy, the new count's own heartbeat at 10 since")
            << copyOfEnded + QStringLiteral(" 1.4-12:beat") << QList<int>{} << QStringLiteral("ended shown")
            << fireOf(2) << QString() << QString();
        // The new count's heartbeat at 10 repeats byte for byte the one the
        // count before the old one took there, which the network can still
        // deliver: the server takes it for that one's copy, and the place
        // stays free for all it can tell.
        QTest::newRow("the same copy, the new count's heartbeat at 10 like two counts back")
            << QStringLiteral("0.0-12:beat 1.0:start 1.1-9:beat 1.10:fire:2 1.11:reset 2.0:start 2.1-3:beat "
                              "1.10:fire:2 2.4-12:beat")
            << QList<int>{} << QStringLiteral("ended shown") << fireOf(2) << QString()
            << COrderExcuse::oldCopyShownUnfilled();
        // That heartbeat was taken more than a lap before: no copy of it
        // comes any more, so the new count's fills the place.
        QTest::newRow("the same copy, the heartbeat at 10 it repeats more than a lap back")
            << QStringLiteral("0.0-12:beat 1.0:start 1.1-265:beat 1.266:fire:2 1.267:reset 2.0:start 2.1-3:beat "
                              "1.266:fire:2 2.4-12:beat")
            << QList<int>{} << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        // The old count's fire at 10 never reached the server before the
        // start: what comes after it, and its copy, repeat nothing taken.
        QTest::newRow("the old count's fire first arriving after the start, then its copy, shown")
            << QStringLiteral("0.0-9:beat 0.11:reset 1.0:start 1.1-3:beat 0.10:fire:2 0.10:fire:2") << QList<int>{}
            << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        // Read as the new count's fire at 10 or not, the new count's reset at
        // 12 ends it.
        QTest::newRow("the same copy, then the new count's reset past its place")
            << copyOfEnded + QStringLiteral(" 1.12:reset") << QList<int>{} << QStringLiteral("ended shown") << fireOf(2)
            << QString() << QString();

        // The new count's fire at 1 and its reset at 10 on a clock that
        // stands still: the reset has the place and bytes of the old
        // count's reset at 10, and is taken for its copy.
        const QString resetLikeOld =
            QStringLiteral("0.0-9:beat 0.10:reset 0.11-12:beat 1.0:start 1.1:fire:2 1.2-9:beat 1.10:reset");
        QTest::newRow("the new count's reset with the old count's place and bytes, its fire shown")
            << resetLikeOld << QList<int>{} << QStringLiteral("ended shown") << fireOf(2) << QString()
            << COrderExcuse::newResetReadAsOldCopy();
        QTest::newRow("the same with a fault and the new count's restoration")
            << QStringLiteral("0.0-9:beat 0.10:faultend:2 0.11-12:beat 1.0:start 1.1:fault:2 1.2-9:beat "
                              "1.10:faultend:2")
            << QList<int>{} << QStringLiteral("ended shown") << faultOf(2) << QString()
            << COrderExcuse::newResetReadAsOldCopy();
        QTest::newRow("the same reset, the fire hidden")
            << resetLikeOld << QList<int>{} << QStringLiteral("missing") << fireOf(2) << QString() << QString();
        QTest::newRow("the new count's reset a second later than the old count's at its place, its fire shown")
            << QStringLiteral("0.0-9:beat 0.10:reset 0.11-12:beat 1.0:start 1.1:fire:2 1.2-9:beat 1.10:reset:0:later")
            << QList<int>{} << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        // The new count's own reset at 11, where the old count had a
        // heartbeat, is what ends the fire.
        QTest::newRow("the same reset, the new count's next reset ending the fire")
            << resetLikeOld + QStringLiteral(" 1.11:reset") << QList<int>{} << QStringLiteral("ended shown")
            << fireOf(2) << QString() << QString();
        // No report: the fault at 0, where the old count had a heartbeat,
        // proves the start before the reset comes, and the server keeps the
        // old count's places as after a reported start.
        const QString resetLikeOldProven =
            QStringLiteral("0.0-9:beat 0.10:reset 0.11-12:beat 1.0:fault:3 1.1:fire:2 1.2-9:beat 1.10:reset");
        QTest::newRow("the new count's reset with the old count's place and bytes after a proven start, its fire shown")
            << resetLikeOldProven << QList<int>{1} << QStringLiteral("ended shown") << fireOf(2) << QString()
            << COrderExcuse::newResetReadAsOldCopy();
        QTest::newRow("the same reset after a proven start, the fire hidden")
            << resetLikeOldProven << QList<int>{1} << QStringLiteral("missing") << fireOf(2) << QString()
            << QString();
        // A reported start between: the reset repeats the bytes of the count
        // two back at 10, where the reported count has a heartbeat.
        QTest::newRow("the new count's reset with the place and bytes of two counts back after a proven start")
            << QStringLiteral("0.0-9:beat 0.10:reset 0.11-12:beat 1.0:start 1.1-12:beat 2.0:fault:3 2.1:fire:2 "
                              "2.2-9:beat 2.10:reset")
            << QList<int>{2} << QStringLiteral("ended shown") << fireOf(2) << QString()
            << COrderExcuse::newResetReadAsOldCopy();
        // Two restarts nobody reported.  The first count's fire at 10 is
        // shown just before the proof of the second count (a fault at 0), so
        // it takes 10 in that count on doubt.  The second count's heartbeats
        // at 1 to 4 repeat the first count's bytes there, and the server
        // takes them for its copies.  The third count's reset at 3 comes
        // before anything proves that count: the server cannot tell it from
        // the second count's own at 3, behind the place on doubt, and keeps
        // it as history.  The third count's fault at 5, where the second had
        // a heartbeat of its own, proves it only then.
        const QString secondCountsBeatsLikeFirst =
            QStringLiteral("0.0-4:beat 0.5-9:beat/2 0.10:fire:2 0.11-20:beat 1.0:fault:3 1.1-8:beat 2.1:beat "
                           "2.3:reset 2.5:fault:4");
        QTest::newRow("a reset of a third count on a place the second filled only with copies, the fire shown")
            << secondCountsBeatsLikeFirst << QList<int>{1, 2} << QStringLiteral("ended shown") << fireOf(2)
            << COrderExcuse::newEndsInOldCount() << QString();
        QTest::newRow("the same reset, the fire hidden")
            << secondCountsBeatsLikeFirst << QList<int>{1, 2} << QStringLiteral("missing") << fireOf(2) << QString()
            << QString();
        // The first count had another controller's heartbeat at 3: the
        // second count's heartbeat there is its own, and the third count's
        // reset proves that count and ends the fire.
        QTest::newRow("a reset of a third count on a place the second filled, the fire shown")
            << QStringLiteral("0.0-2:beat 0.3:beat/2 0.4:beat 0.5-9:beat/2 0.10:fire:2 0.11-20:beat 1.0:fault:3 "
                              "1.1-8:beat 2.1:beat 2.3:reset 2.5:fault:4")
            << QList<int>{1, 2} << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        // A reported count's fire at 17, then a restart nobody reported,
        // proven at 0, whose reset at 1 ends the fire; then a reported start
        // whose reset at 5 has the place and bytes of the first count's.
        // The server may take the fire for the unreported count's own at 17
        // (that count never reached it) and the last reset for the first
        // count's copy: each reading alone ends the fire, the two together
        // leave it on.
        const QString doubtThenResetLikeOld = QStringLiteral(
            "0.0:start 0.1-4:beat 0.5:reset 0.6-16:beat 0.17:fire:2 1.0:faultend:2 1.1:reset 2.0:start 2.1-4:beat");
        QTest::newRow("a fire on doubt in an unreported count, the next count's reset like the first's, shown")
            << doubtThenResetLikeOld + QStringLiteral(" 2.5:reset") << QList<int>{1} << QStringLiteral("ended shown")
            << fireOf(2) << QString() << COrderExcuse::newResetReadAsOldCopy();
        QTest::newRow("the same fire on doubt, the next count's reset a second later, shown")
            << doubtThenResetLikeOld + QStringLiteral(" 2.5:reset:0:later") << QList<int>{1}
            << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        QTest::newRow("the same fire on doubt, the unreported count past its place, shown")
            << QStringLiteral("0.0:start 0.1-4:beat 0.5:reset 0.6-16:beat 0.17:fire:2 1.0:faultend:2 1.1:reset "
                              "1.2-20:beat 2.0:start 2.1-4:beat 2.5:reset")
            << QList<int>{1} << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        QTest::newRow("the same fire on doubt and reset like the first's, the fire hidden")
            << doubtThenResetLikeOld + QStringLiteral(" 2.5:reset") << QList<int>{1} << QStringLiteral("missing")
            << fireOf(2) << QString() << QString();
        // The server keeps the old count's messages for a lap behind its
        // newest place: the new count's reset with the place and bytes of
        // one 70 places behind may be read as its copy.  A lap behind, a
        // heartbeat has taken that byte since: it cannot.
        QTest::newRow("the new count's reset with the bytes of an old one a window behind, its fire shown")
            << QStringLiteral("0.0-9:beat 0.10:reset 0.11-80:beat 1.0:start 1.1:fire:2 1.2-9:beat 1.10:reset")
            << QList<int>{} << QStringLiteral("ended shown") << fireOf(2) << QString()
            << COrderExcuse::newResetReadAsOldCopy();
        QTest::newRow("the new count's reset with the bytes of an old one a lap behind, its fire shown")
            << QStringLiteral("0.0-9:beat 0.10:reset 0.11-270:beat 1.0:start 1.1:fire:2 1.2-9:beat 1.10:reset")
            << QList<int>{} << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        // The network delivers a copy only until the link has numbered a
        // full lap after it, over both counts: 200 places of the old count
        // after its reset and the new count's 100 before its own, so the new
        // count's reset at the same place cannot be the old one's copy; with
        // 150 and 100 it can.
        QTest::newRow("the new count's reset like an old one the link numbered a lap past, its fire shown")
            << QStringLiteral("0.0-99:beat 0.100:reset 0.101-300:beat 1.0:start 1.1:fire:2 1.2-99:beat 1.100:reset")
            << QList<int>{} << QStringLiteral("ended shown") << fireOf(2) << QString() << QString();
        QTest::newRow("the new count's reset like an old one the link numbered under a lap past, its fire shown")
            << QStringLiteral("0.0-99:beat 0.100:reset 0.101-250:beat 1.0:start 1.1:fire:2 1.2-99:beat 1.100:reset")
            << QList<int>{} << QStringLiteral("ended shown") << fireOf(2) << QString()
            << COrderExcuse::newResetReadAsOldCopy();
    }

    void handMadeArrivals()
    {
        QFETCH(QString, arrivals);
        QFETCH(QList<int>, silentCounts);
        QFETCH(QString, kind);
        QFETCH(QString, state);
        QFETCH(QString, reason);
        QFETCH(QString, ambiguity);
        const QList<COrderLink::Arrival> seen = arrivalsOf(arrivals);
        const COrderExcuse excuse(kind, state, seen, silentCounts);
        QVERIFY2(excuse.reason() == reason, qPrintable(excuse.reason() + QLatin1String(": ") + excuse.detail()));
        QVERIFY2(excuse.ambiguity() == ambiguity,
                 qPrintable(excuse.ambiguity() + QLatin1String(": ") + excuse.detail()));
    }
};

QTEST_GUILESS_MAIN(tst_OrderExcuse)
#include "tst_orderexcuse.moc"

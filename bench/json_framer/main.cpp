// The JSON framer on messages a stranger may send before any login: objects
// of some 2,600 keys just under the size cap, every key sharing one value of
// a simple multiplying hash ("Aa" and "BB" weigh alike), against objects of
// as many keys of the same length that share nothing (the baseline).  The
// target is colliding keys within 3x of the baseline: what a message costs
// does not depend on the keys it is made of.
// Checked (the bench fails otherwise): every message comes out whole, byte
// for byte the one the bench wrote; the same messages with their last key
// repeated are all dropped, each drop naming the repeated key.
// --quick: 20 messages, one round.

#include "BenchChecks.h"
#include "BenchTiming.h"
#include "CJsonFramer.h"
#include "CollidingKeys.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {
int kMessages = 200;
int kRounds = 5;

// A key of the same length that shares no hash with its neighbours.
QByteArray ordinaryKey(int number)
{
    return QByteArray::number(number * 7919 + 100000000).rightJustified(24, 'k');
}

// A message of the keys just under the cap; the last key again when repeated.
QByteArray message(QByteArray (*key)(int), bool repeated)
{
    QByteArray text = "{";
    int count = 0;
    while (text.size() < CJsonFramer::kMaxMessageSize - 1024)
        text += '"' + key(count++) + "\":0,";
    text += '"' + key(repeated ? count - 1 : count) + "\":1}";
    return text;
}

struct Pass
{
    double ms = 0;
    int whole = 0;
    int dropped = 0;
    int named = 0;
};

Pass frame(const QByteArray &stream, const QByteArray &one, const QByteArray &repeatedKey)
{
    Pass pass;
    CJsonFramer framer;
    QList<QByteArray> objects;
    QStringList dropped;
    pass.ms = BenchTiming::timedMs([&] {
        objects = framer.feed(stream);
        dropped = framer.takeDropped();
    });
    for (const QByteArray &object : qAsConst(objects))
        pass.whole += object == one ? 1 : 0;
    pass.dropped = dropped.size();
    const QString naming = QStringLiteral("key \"%1\" comes twice").arg(QString::fromLatin1(repeatedKey));
    for (const QString &line : qAsConst(dropped))
        pass.named += line.contains(naming) ? 1 : 0;
    return pass;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (BenchChecks::isQuick(argc, argv)) {
        kMessages = 20;
        kRounds = 1;
    }
    const QByteArray colliding = message(collidingKey, false);
    const QByteArray ordinary = message(ordinaryKey, false);
    const QByteArray collidingTwice = message(collidingKey, true);
    const int keys = colliding.count(':');
    // Keys 0 to n-1, then n-1 again.
    const QByteArray lastColliding = collidingKey(collidingTwice.count(':') - 2);
    double collidingMs = 1e18, ordinaryMs = 1e18, twiceMs = 1e18;
    Pass collidingPass, ordinaryPass, twicePass;
    for (int round = 0; round < kRounds; ++round) {
        collidingPass = frame(colliding.repeated(kMessages), colliding, QByteArray());
        ordinaryPass = frame(ordinary.repeated(kMessages), ordinary, QByteArray());
        twicePass = frame(collidingTwice.repeated(kMessages), QByteArray(), lastColliding);
        collidingMs = qMin(collidingMs, collidingPass.ms);
        ordinaryMs = qMin(ordinaryMs, ordinaryPass.ms);
        twiceMs = qMin(twiceMs, twicePass.ms);
    }
    std::printf("JSON framer, %d messages of %d bytes and %d keys (%s)\n", kMessages, int(colliding.size()), keys,
                qPrintable(BenchTiming::roundsNote(kRounds).trimmed()));
    std::printf("  ordinary keys (baseline)       %8.2f ms  %7.3f ms a message\n", ordinaryMs, ordinaryMs / kMessages);
    std::printf("  keys sharing one hash          %8.2f ms  %7.3f ms a message  %5.2fx\n", collidingMs,
                collidingMs / kMessages, collidingMs / ordinaryMs);
    std::printf("  the same, last key repeated    %8.2f ms  %7.3f ms a message  %5.2fx\n", twiceMs,
                twiceMs / kMessages, twiceMs / ordinaryMs);
    std::fflush(stdout);
    BenchChecks checks;
    checks.expectEqual(ordinaryPass.whole, kMessages, QStringLiteral("messages of ordinary keys framed whole"));
    checks.expectEqual(collidingPass.whole, kMessages, QStringLiteral("messages of colliding keys framed whole"));
    checks.expectEqual(twicePass.whole, 0, QStringLiteral("messages with a repeated key passed on"));
    checks.expectEqual(twicePass.dropped, kMessages, QStringLiteral("messages with a repeated key dropped"));
    checks.expectEqual(twicePass.named, kMessages, QStringLiteral("drops naming the repeated key"));
    checks.expectAtMost(collidingMs / ordinaryMs, 3, QStringLiteral("colliding keys / ordinary keys"));
    checks.expectAtMost(twiceMs / ordinaryMs, 3, QStringLiteral("colliding keys repeated / ordinary keys"));
    return checks.exitCode();
}

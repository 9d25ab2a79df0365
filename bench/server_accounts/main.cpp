// Cost of reading a large client account file (FireServerInfo.cfg) next to
// the bare work any reader of it must do: three Base64 decodes, the GBK
// decode and the split into lines and fields, measured in the same run.
// Checked (the bench fails otherwise): the head lines' switch and operator
// password as the bench wrote them, and the accounts read, in order, each
// field of each as the bench wrote it: every account once, a later line
// replacing an earlier one of its name and standing where that line stands;
// the bare split finds every field.  No target: the figure is a ratio to the
// bare work, printed.
// --quick: 1,000 accounts, one run.
// --scale N: N times the accounts (40,000 at 1), each name its own.

#include "BenchChecks.h"
#include "BenchTiming.h"
#include "CAccountFile.h"

#include <QCoreApplication>
#include <QTextCodec>
#include <QTextStream>

namespace {

// Set by main: the full run or the quick one.
int kAccounts = 40000;
int kRuns = 5;

// The head lines' operator password: unlike every other field of the file,
// so a field read from another place never reads the same.
const QString OperatorPassword = QStringLiteral("op-Passwort-7");

QByteArray accountFile()
{
    QString text = QStringLiteral("ClientConnect|1\nPassWord|%1\n").arg(OperatorPassword);
    for (int i = 0; i < kAccounts; ++i)
        text += QStringLiteral("user|operator%1|pw%1|Local\n").arg(i);
    for (int i = 0; i < kAccounts; i += 10)
        text += QStringLiteral("USER|operator%1|changed%1|Remote\n").arg(i);
    return CAccountFile::encode(text);
}

// The accounts as the bench wrote them, in the order the file gives them:
// the names never changed in their own place, then the changed ones where
// their later line stands.
struct Expected
{
    QString name;
    QString password;
    QString type;
};

QList<Expected> expectedAccounts()
{
    QList<Expected> accounts;
    for (int i = 0; i < kAccounts; ++i) {
        if (i % 10 != 0)
            accounts.append({QStringLiteral("operator%1").arg(i), QStringLiteral("pw%1").arg(i), QStringLiteral("Local")});
    }
    for (int i = 0; i < kAccounts; i += 10)
        accounts.append({QStringLiteral("operator%1").arg(i), QStringLiteral("changed%1").arg(i), QStringLiteral("Remote")});
    return accounts;
}

int bareSplit(const QByteArray &encoded)
{
    QByteArray bytes = encoded;
    for (int i = 0; i < 3; ++i)
        bytes = QByteArray::fromBase64(bytes);
    const QString text = QTextCodec::codecForName("GBK")->toUnicode(bytes);
    int fields = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        fields += line.trimmed().split(QLatin1Char('|')).size();
    return fields;
}

} // namespace

int main(int argc, char *argv[])
{
    if (BenchChecks::isQuick(argc, argv)) {
        kAccounts = 1000;
        kRuns = 1;
    }
    kAccounts *= BenchChecks::scale(argc, argv);
    QCoreApplication app(argc, argv);
    const QByteArray encoded = accountFile();
    int accounts = 0;
    int fields = 0;
    double parseMs = 1e12, bareMs = 1e12;
    for (int run = 0; run < kRuns; ++run) {
        BenchTiming::keepFastest(parseMs, [&] { accounts = CAccountFile::parse(encoded).accounts.size(); });
        BenchTiming::keepFastest(bareMs, [&] { fields = bareSplit(encoded); });
    }
    QTextStream out(stdout);
    out << "account file: " << encoded.size() << " bytes, " << accounts << " accounts (" << fields
        << " fields)\n";
    out << QString::asprintf("parse FireServerInfo.cfg %8.2f ms   bare decode and split %8.2f ms   ratio %.2f\n",
                             parseMs, bareMs, parseMs / bareMs);
    out << BenchTiming::roundsNote(kRuns);
    out.flush();

    BenchChecks checks;
    checks.expectEqual(accounts, kAccounts, QStringLiteral("accounts read"));
    // Two fields in each of the two head lines, four in each account line,
    // one in the empty text after the last line break.
    checks.expectEqual(fields, 2 * 2 + (kAccounts + (kAccounts + 9) / 10) * 4 + 1, QStringLiteral("fields of the bare split"));
    const CAccountFile::Contents contents = CAccountFile::parse(encoded);
    const QList<ClientAccount> &read = contents.accounts;
    checks.expect(contents.clientConnect, QStringLiteral("ClientConnect|1 read as off"));
    checks.expect(contents.hasPassword && contents.operatorPassword == OperatorPassword,
                  QStringLiteral("operator password read as \"%1\" (present: %2), expected \"%3\"")
                      .arg(contents.operatorPassword).arg(contents.hasPassword).arg(OperatorPassword));
    const QList<Expected> expected = expectedAccounts();
    QStringList differ;
    int nDiffer = 0;
    for (int i = 0; i < qMax(read.size(), expected.size()); ++i) {
        const ClientAccount got = read.value(i);
        const Expected want = expected.value(i, Expected{QStringLiteral("(none)"), QString(), QString()});
        if (got.m_strUserName == want.name && got.m_strPassword == want.password && got.m_strUserType == want.type)
            continue;
        if (++nDiffer <= 3)
            differ << QStringLiteral("account %1 is %2|%3|%4, expected %5|%6|%7")
                          .arg(i).arg(got.m_strUserName, got.m_strPassword, got.m_strUserType, want.name,
                                      want.password, want.type);
    }
    checks.expect(nDiffer == 0, QStringLiteral("%1 of %2 accounts not as the file gives them, in its order: %3")
                                    .arg(nDiffer).arg(expected.size()).arg(differ.join(QLatin1String("; "))));
    return checks.exitCode();
}

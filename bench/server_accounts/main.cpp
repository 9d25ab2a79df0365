// Cost of reading a large client account file (FireServerInfo.cfg) next to
// the bare work any reader of it must do: three Base64 decodes, the GBK
// decode and the split into lines and fields, measured in the same run.
// Checked (the bench fails otherwise): every account is read once, a later
// line replacing an earlier one of its name, and the bare split finds every
// field.  No target: the figure is a ratio to the bare work, printed.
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

QByteArray accountFile()
{
    QString text = QStringLiteral("ClientConnect|1\nPassWord|secret\n");
    for (int i = 0; i < kAccounts; ++i)
        text += QStringLiteral("user|operator%1|pw%1|Local\n").arg(i);
    for (int i = 0; i < kAccounts; i += 10)
        text += QStringLiteral("USER|operator%1|changed%1|Remote\n").arg(i);
    return CAccountFile::encode(text);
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
    const QList<ClientAccount> read = CAccountFile::parse(encoded).accounts;
    checks.expectEqual(accounts, kAccounts, QStringLiteral("accounts read"));
    // Two fields in each of the two head lines, four in each account line,
    // one in the empty text after the last line break.
    checks.expectEqual(fields, 2 * 2 + (kAccounts + (kAccounts + 9) / 10) * 4 + 1, QStringLiteral("fields of the bare split"));
    QStringList differ;
    for (const ClientAccount &account : read) {
        const int number = account.m_strUserName.mid(8).toInt();
        const bool changed = number % 10 == 0;
        const QString password = (changed ? QStringLiteral("changed%1") : QStringLiteral("pw%1")).arg(number);
        const QString type = changed ? QStringLiteral("Remote") : QStringLiteral("Local");
        if (account.m_strPassword != password || account.m_strUserType != type)
            differ << account.m_strUserName;
    }
    checks.expect(differ.isEmpty(), QStringLiteral("accounts not as the file gives them: ") + differ.mid(0, 5).join(QLatin1Char(',')));
    return checks.exitCode();
}

// The code-pattern matchers of the server (restoring devices by pattern) and
// the client (finding devices by a code with "*").  Both say: without "*"
// only the identical text; with "*" a text of the pattern's own length in
// which each "*" (and, in the wildcard syntax both follow, "?") stands for
// one character, letter case ignored.  Most inputs are drawn from the
// characters of device codes and these two, where that rule is plain to
// check; the others are any text, where only crashes and hangs count.  The
// first byte picks the matcher.
#include "CEventProcess.h"
#include "ClientFunctions.h"
#include "FuzzSupport.h"

namespace {

// What the two matchers promise, character by character.
bool expectedMatch(const QString &pattern, const QString &text)
{
    if (!pattern.contains(QLatin1Char('*')))
        return pattern == text;
    if (pattern.size() != text.size())
        return false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar p = pattern.at(i);
        if (p == QLatin1Char('*') || p == QLatin1Char('?'))
            continue;
        if (p.toLower() != text.at(i).toLower())
            return false;
    }
    return true;
}

// Digits and letters of device codes, the two wildcards and a few
// separators; brackets, "/" and "\\" have meanings of their own in the
// wildcard syntax and are left to the free-text inputs.
QString codeText(const QByteArray &bytes)
{
    static const QByteArray alphabet("0123456789abcdefxyzABCDEFXYZ*?-. ");
    QString text;
    for (const char byte : bytes)
        text += QLatin1Char(alphabet.contains(byte) ? byte : alphabet.at(static_cast<unsigned char>(byte) % alphabet.size()));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::Input input(data, size);
    const bool server = input.byte() % 2 == 0;
    const bool ascii = input.byte() % 4 != 0;
    const QByteArray patternBytes = input.bytes();
    const QByteArray textBytes = input.bytes();
    const QString pattern = ascii ? codeText(patternBytes) : QString::fromUtf8(patternBytes);
    const QString text = ascii ? codeText(textBytes) : QString::fromUtf8(textBytes);
    const bool matched = server ? matchesDevicePattern(pattern, text) : matchCodePattern(pattern, text);
    if (ascii && matched != expectedMatch(pattern, text))
        FuzzSupport::fail(server ? "matchesDevicePattern" : "matchCodePattern",
                          (pattern + QStringLiteral(" / ") + text + QStringLiteral(" -> ")
                           + (matched ? QStringLiteral("match") : QStringLiteral("no match")))
                              .toUtf8());
    return 0;
}

/*
 * Both readers share clamped() and differ only in their lowest value, -1000000 or 0.
 */
#include "CCanvasRange.h"

#include <QRegularExpression>

int CCanvasRange::coordinateFromText(const QString &text)
{
    return clamped(text, -maxExtent);
}

int CCanvasRange::sizeFromText(const QString &text)
{
    return clamped(text, 0);
}

int CCanvasRange::clamped(const QString &text, qint64 lowest)
{
    bool ok = false;
    qint64 value = text.toLongLong(&ok);
    if (!ok) {
        // toLongLong() fails on words and on oversized numbers alike; the pattern tells them
        // apart: "12.5" gives 0, twenty nines give 1000000.
        static const QRegularExpression wholeNumber(QStringLiteral("^\\s*([+-]?)\\d+\\s*$"));
        const QRegularExpressionMatch match = wholeNumber.match(text);
        if (!match.hasMatch())
            return 0;
        value = match.captured(1) == QLatin1String("-") ? lowest : qint64(maxExtent);
    }
    return int(qBound(lowest, value, qint64(maxExtent)));
}

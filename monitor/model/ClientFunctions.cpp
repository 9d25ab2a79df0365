#include "ClientFunctions.h"

#include <QEventLoop>
#include <QTimer>
#include <QRegularExpression>

// What comes meanwhile runs; the wait itself sleeps until the next event or
// the end of the delay, instead of asking the loop again and again.
void delayMsec(unsigned int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(milliseconds), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool isValueCode(qint32 code)
{
    return code == 4000;
}

bool usesBaseDeviceCode(qint32 code)
{
    switch (code) {
    case 7100: case 7101: case 7111: case 7112: case 7114:
    case 7115: case 7116: case 7117: case 7118:
        return true;
    default:
        return false;
    }
}

QString &toBaseDeviceCode(QString &code)
{
    code.chop(2);
    code.append(QStringLiteral("00"));
    return code;
}

bool matchCodePattern(const QString &pattern, const QString &code)
{
    if (!pattern.contains(QLatin1Char('*')))
        return pattern == code;
    QString wildcard = pattern;
    wildcard.replace(QLatin1Char('*'), QLatin1Char('?'));
    const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(wildcard),
                                        QRegularExpression::CaseInsensitiveOption);
    return expression.match(code).hasMatch();
}

bool isDetectorType(qint32 deviceType)
{
    return deviceType <= 11 || (deviceType >= 51 && deviceType <= 59);
}

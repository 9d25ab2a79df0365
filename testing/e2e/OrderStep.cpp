/*
 * Writes a step as one line of six space-separated fields and reads it back; a history is one such
 * line per step. Both directions rely on the same name list.
 */
#include "OrderStep.h"

QStringList OrderStep::kindNames()
{
    // The order must match Kind: a name's index is cast back to the enum, so "reset" at index 3
    // reads as Reset.
    return {QStringLiteral("fire"),    QStringLiteral("fault"),   QStringLiteral("faultend"),
            QStringLiteral("reset"),   QStringLiteral("beats"),   QStringLiteral("resend"),
            QStringLiteral("release"), QStringLiteral("restart"), QStringLiteral("clock"),
            QStringLiteral("kill"),    QStringLiteral("start"),   QStringLiteral("drop"),
            QStringLiteral("check")};
}

QString OrderStep::toText() const
{
    // An empty mode, or one with a space inside, changes the field count, and fromText then
    // refuses the line.
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(kindNames().value(kind))
        .arg(link)
        .arg(panel)
        .arg(value)
        .arg(mode)
        .arg(salt);
}

bool OrderStep::fromText(const QString &line, OrderStep *step)
{
    const QStringList fields = line.simplified().split(QLatin1Char(' '));
    if (fields.size() != 6)
        return false;
    const int kind = kindNames().indexOf(fields.at(0));
    bool numbers[4] = {};
    OrderStep read;
    read.link = fields.at(1).toInt(&numbers[0]);
    read.panel = fields.at(2).toInt(&numbers[1]);
    read.value = fields.at(3).toInt(&numbers[2]);
    read.mode = fields.at(4);
    read.salt = fields.at(5).toUInt(&numbers[3]);
    // An unknown name gives kind -1; on any failure *step keeps its old contents.
    if (kind < 0 || !numbers[0] || !numbers[1] || !numbers[2] || !numbers[3])
        return false;
    read.kind = Kind(kind);
    *step = read;
    return true;
}

namespace OrderSteps {

QString toText(const QList<OrderStep> &steps)
{
    QString text;
    for (const OrderStep &step : steps)
        text += step.toText() + QLatin1Char('\n');
    return text;
}

QList<OrderStep> fromText(const QString &text)
{
    QList<OrderStep> steps;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        OrderStep step;
        // Skips lines that don't parse, including the empty one after the last newline.
        if (OrderStep::fromText(line, &step))
            steps.append(step);
    }
    return steps;
}

} // namespace OrderSteps

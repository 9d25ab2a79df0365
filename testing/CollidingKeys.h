#pragma once

#include <QByteArray>

// Keys a stranger chooses so that they all share one hash value of a simple
// multiplying hash ("Aa" and "BB" weigh alike): the number-th of 2^12 keys
// of 24 letters.
inline QByteArray collidingKey(int number)
{
    QByteArray key;
    for (int bit = 11; bit >= 0; --bit)
        key += (number >> bit) & 1 ? "BB" : "Aa";
    return key;
}

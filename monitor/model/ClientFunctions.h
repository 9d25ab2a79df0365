#pragma once

#include <QString>

// Waits with the event loop running: callers must expect other slots to run.
void delayMsec(unsigned int milliseconds);

// Code 4000 reports a measured value of a device.
bool isValueCode(qint32 code);

// Events with these codes belong to the device whose code ends in "00".
bool usesBaseDeviceCode(qint32 code);
QString &toBaseDeviceCode(QString &code);

// Without "*" the texts must be equal; each "*" stands for exactly one
// character and then letter case is ignored.
bool matchCodePattern(const QString &pattern, const QString &code);

bool isDetectorType(qint32 deviceType);

/*
 * Defines the constructor, which just passes the parent on, and the destructor.
 */
#include "QWriteToDevice.h"

QWriteToDevice::QWriteToDevice(QObject *parent)
    : QObject(parent)
{
}

QWriteToDevice::~QWriteToDevice() = default;

/*
 * Supplies neutral defaults for a controller link: the state checks answer true and the commands
 * and slots do nothing. A subclass that keeps isOpen therefore counts as open even before its own
 * open is called.
 */
#include "CIODevice.h"

CIODevice::CIODevice(QObject *parent)
    : QObject(parent)
{
}

CIODevice::~CIODevice() = default;

bool CIODevice::open(const QString &)
{
    return true;
}

bool CIODevice::isOpen()
{
    return true;
}

bool CIODevice::isReady()
{
    return true;
}

void CIODevice::sendDownLoad() {}
void CIODevice::sendQuery() {}
void CIODevice::receiveData(QVariant) {}
void CIODevice::receiveEvent(QVariant) {}
void CIODevice::readyRead() {}
void CIODevice::timerUpDate() {}
void CIODevice::timerFileUpDate() {}
void CIODevice::readyReadFile() {}
void CIODevice::FileDataReceived() {}
void CIODevice::hasnotconnected() {}
void CIODevice::erro() {}
void CIODevice::timeOut() {}
void CIODevice::Canceled() {}

#pragma once

class QObject;

// Connects by signature with Qt::UniqueConnection, and only when both ends
// declare the signature: the managers, views and window slots of later
// subsystems take their place in the wiring as soon as they exist, and
// wiring a pair twice leaves one connection.
class CSignatureWiring
{
public:
    // signal and method as written by SIGNAL() and SLOT()/SIGNAL().
    static bool connect(const QObject *sender, const char *signal, const QObject *receiver, const char *method);
    static bool hasSignal(const QObject *object, const char *signal);
    static bool hasMethod(const QObject *object, const char *method);
};

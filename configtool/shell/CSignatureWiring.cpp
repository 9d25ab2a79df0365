/*
 * Looks both signatures up in the meta-objects before connecting, so a missing one gives a plain
 * false instead of a Qt warning.
 */
#include "CSignatureWiring.h"

#include <QMetaObject>
#include <QObject>

namespace {

// SIGNAL() and SLOT() put a code digit before the signature.
QByteArray signatureOf(const char *text)
{
    return QMetaObject::normalizedSignature(text + 1);
}

} // namespace

bool CSignatureWiring::hasSignal(const QObject *object, const char *signal)
{
    return object && signal && object->metaObject()->indexOfSignal(signatureOf(signal)) >= 0;
}

bool CSignatureWiring::hasMethod(const QObject *object, const char *method)
{
    // indexOfMethod() covers signals as well as slots, so a signal can be the receiving end.
    return object && method && object->metaObject()->indexOfMethod(signatureOf(method)) >= 0;
}

bool CSignatureWiring::connect(const QObject *sender, const char *signal, const QObject *receiver,
                               const char *method)
{
    if (!hasSignal(sender, signal) || !hasMethod(receiver, method))
        return false;
    // A pair that is already connected also returns false, so false does not prove that no
    // connection exists.
    return QObject::connect(sender, signal, receiver, method, Qt::UniqueConnection);
}

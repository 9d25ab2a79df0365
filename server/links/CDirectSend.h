#pragma once

#include <QByteArray>

// Hands bytes to the system's send buffer of a connected socket without
// waiting: what a socket's own buffer would otherwise copy once more on
// the way.  The caller keeps what was not taken and hands it on in order.
namespace CDirectSend {
// The bytes the system took now (0 when it takes none, on an error as
// well: the socket's own write then meets and reports that error).
qint64 send(qintptr descriptor, const QByteArray &bytes);
} // namespace CDirectSend

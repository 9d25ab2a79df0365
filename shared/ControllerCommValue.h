#pragma once

#include <QString>

// The text a controller row keeps in ServerControllerInfo.CommValue for a
// network controller, as the server's controller dialog writes it: "0/",
// the controller's address, ":" and the port of the dialog's port field.
// In mode 2 that field is hidden and keeps its default, the server's own
// UDP port; the controller's datagrams are taken by address alone.
namespace ControllerCommValue {

inline QString serverPortText()
{
    return QStringLiteral("9002");
}

inline QString network(const QString &address, const QString &port = serverPortText())
{
    return QStringLiteral("0/") + address + QLatin1Char(':') + port;
}

} // namespace ControllerCommValue

/*
 * Turns a station's control request into bytes for the controllers and words for the operation
 * log. noteArrival keeps the stamp and command number of the message just read; act then takes a
 * request, gets its bytes from commandBytes and fills in the log record. The bytes for silence and
 * reset depend on the server's mode at the time of the call.
 */
#include "CClientControl.h"

#include "CClientProtocol.h"
#include "CServerContext.h"

namespace {
// The low byte of the decimal number in text (0 when it is none).
char decimalByte(const QString &text)
{
    // Only the low eight bits are kept: "12" gives 12, "300" gives 44.
    return char(text.toUInt() & 0xFF);
}

bool namesDevices(int code)
{
    return code >= 138 && code <= 147;
}
} // namespace

CClientControl::CClientControl(int freshMs)
    : m_freshness(freshMs)
{
    // Codes 138 to 143 name devices too but have no entry here, so commandName gives an empty text
    // for them.
    m_names = {{11, tr("复位")},     {16, tr("消音")},     {137, tr("消音")},   {144, tr("启动")}, {145, tr("停动")},
               {146, tr("屏蔽")},     {147, tr("取消屏蔽")}, {148, tr("复位")}, {149, tr("对时")}};
}

void CClientControl::noteArrival(const QJsonObject &object)
{
    m_freshness.noteArrival(object, CCommandFreshness::serverNowMs());
    m_nCommandNumber = CClientProtocol::commandNumberOf(object);
}

QByteArray CClientControl::commandBytes(const CEvent &request)
{
    const int code = request.eventCode;
    const quint8 mode = CServerContext::instance().mode;
    if (namesDevices(code)) {
        const QString first = request.code;
        const QString last = request.code2.isEmpty() ? request.code : request.code2;
        // Ten bytes in all: the code, four for the first device, four for the last, and the type.
        // Code 144 with device "01020304" alone gives 144, 1, 2, 3, 4, 1, 2, 3, 4, then the type.
        QByteArray bytes(1, char(code));
        for (const QString &device : {first, last}) {
            for (int i = 0; i < 4; ++i)
                bytes.append(decimalByte(device.mid(2 * i, 2)));
        }
        bytes.append(request.deviceType > 0 ? char(request.deviceType & 0xFF) : decimalByte(first.mid(8)));
        return bytes;
    }
    // Byte 1 of the silence command is completed by the controller link.
    if (code == 16 && mode == 2)
        return QByteArray::fromHex("8900") + char(request.panelId) + char(0);
    if (code == 11 && mode == 2)
        return QByteArray::fromHex("9400fb");
    return QByteArray();
}

CClientControl::Action CClientControl::act(CEvent request, CEvent &record) const
{
    const int code = request.eventCode;
    QString deviceText;
    if (namesDevices(code)) {
        if (request.code2.isEmpty())
            request.code2 = request.code;
        record.code = request.code;
        record.code2 = request.code2;
        deviceText = tr(" 设备编号:") + request.code;
        if (request.code2 != request.code)
            deviceText += QLatin1Char('-') + request.code2;
    }
    Action action;
    action.bytes = commandBytes(request);
    // Reset has bytes only in mode 2; in any other mode code 11 comes back empty and becomes the
    // server's reset of its clients.
    action.clientReset = action.bytes.isEmpty() && code == 11;
    record.eventName = QStringLiteral(" ") + tr("发送客户端命令:") + commandName(code) + tr("控制器编号:")
                       + QString::number(request.panelId) + deviceText;
    return action;
}

QString CClientControl::loggedName(int code) const
{
    const QString name = commandName(code);
    return name.isEmpty() ? QStringLiteral("unknown") : name;
}

QString CClientControl::refusedText(int code, int panelId) const
{
    return QStringLiteral(" ") + tr("客户端命令过时,未执行:") + commandName(code) + tr("控制器编号:")
           + QString::number(panelId);
}

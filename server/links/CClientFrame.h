#pragma once

#include "CClientOutbox.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

// One message to the clients, made once however many clients it goes to:
// its bytes on the wire (one message number for all), the server window's
// line and the lane it takes in each client's outbox.  Made when the first
// client takes it, so a message no client takes costs nothing.
class CClientFrame
{
public:
    CClientFrame() = default;
    // An empty number: the next message number, taken when the bytes are made.
    CClientFrame(const QString &command, const QVariant &data, const QString &number = QString());

    const QString &command() const { return m_command; }
    const QVariant &data() const { return m_data; }
    const QByteArray &bytes();
    // The window's text of the message; empty when it is not shown.
    const QString &text();
    CClientOutbox::Lane lane() const { return m_lane; }

    // The lane of a message: fire alarms first, then the links' verdicts,
    // then the other events and the heartbeat; what must keep its place
    // (resets, silences, the list's markers, login answers, notices) holds it.
    static CClientOutbox::Lane laneOf(const QString &command, const QVariant &data);

private:
    QString m_command;
    QString m_number;
    QVariant m_data;
    CClientOutbox::Lane m_lane = CClientOutbox::Lane::Other;
    QByteArray m_bytes;
    QString m_text;
    bool m_textMade = false;
};

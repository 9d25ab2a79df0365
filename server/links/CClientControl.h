#pragma once

#include "CCommandFreshness.h"
#include "CCommandPace.h"
#include "CEvent.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QJsonObject>
#include <QString>

// A station's commands to the controllers: whether the last one may still
// be carried out (a command held too long on its way may act on a state
// the operator never saw, see CCommandFreshness), the bytes a command puts
// on the controllers' links, and the words the operation log records it in.
class CClientControl
{
    Q_DECLARE_TR_FUNCTIONS(CClientControl)

public:
    explicit CClientControl(int freshMs);

    // A message of the station was read now: its stamp and the number it
    // gave the command in it.
    void noteArrival(const QJsonObject &object);
    // The station's number of the command in the last message; 0 for none.
    int commandNumber() const { return m_nCommandNumber; }
    const CCommandFreshness &freshness() const { return m_freshness; }
    // Which of the station's commands are carried out and named in the log.
    CCommandPace &pace() { return m_pace; }

    // What a control request does: the controllers' bytes (none for a
    // command the server carries out itself), whether it is the server's own
    // reset of its clients, and the record's fields and words.
    struct Action
    {
        QByteArray bytes;
        bool clientReset = false;
    };
    Action act(CEvent request, CEvent &record) const;
    // The record's words for a command refused as late.
    QString refusedText(int code, int panelId) const;
    QString commandName(int code) const { return m_names.value(code); }
    // The name a command of the code goes by in the log; one for all the
    // codes the server knows no name for, so a station sending every code
    // there is costs no more words.
    QString loggedName(int code) const;
    // The 10, 4, 3 or 1 bytes of a controller command from a control request.
    static QByteArray commandBytes(const CEvent &request);

private:
    CCommandFreshness m_freshness;
    CCommandPace m_pace;
    int m_nCommandNumber = 0;
    QHash<int, QString> m_names;
};

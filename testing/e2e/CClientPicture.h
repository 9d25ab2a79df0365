#pragma once

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

class CFakeMonitorClient;

// What a monitoring client shows of the fires and faults, worked out from
// the messages it is sent, as the client applies them: a list of current
// events (opened and closed by the event -1 markers) replaces what the
// list does not hold; an occurrence (property 1) adds its state; a
// restoration (property 0) ends the states of its kind at its device; a
// controller's reset (event 11) ends that controller's states, a reset of
// link 0 every state; any other property changes nothing.
// A state is "link:controller:address:event".
class CClientPicture
{
public:
    static constexpr int FireNumber = 1;
    static constexpr int FaultNumber = 7;

    void apply(const QJsonObject &message);
    // Applies what the client is told, as it comes, until a list of current
    // events has closed; false when none closed within the patience.
    bool applyUntilListed(const CFakeMonitorClient &client, int patienceMs);
    QSet<QString> states() const;
    bool listOpen() const { return m_listOpen; }
    int listsClosed() const { return m_listsClosed; }
    static QString stateOf(int link, int controller, int address, int number);

private:
    struct Shown
    {
        int link;
        int controller;
        int address;
        int kind;
    };
    void occur(const QString &key, const Shown &shown);
    void restore(const Shown &restoration);
    void reset(int link, int controller);

    QHash<QString, Shown> m_shown;
    QSet<QString> m_unconfirmed;
    bool m_listOpen = false;
    int m_listsClosed = 0;
};

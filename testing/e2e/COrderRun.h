#pragma once

#include "CAlarmSite.h"
#include "CClientPicture.h"
#include "COrderLink.h"
#include "COrderTruth.h"
#include "OrderStep.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QScopedPointer>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

class CFakeMonitorClient;

// Plays a history against the real server of a network site: link 0 at
// 127.0.0.1, added by the operator in the server's window, and link 1 at
// 127.0.0.2, the controllers behind them, a
// long-lived client logged in throughout and, at each quiet checkpoint, a
// fresh client's login list, the long-lived client's picture and the
// system log held to the truth of what the controllers made.
class COrderRun
{
public:
    struct Divergence
    {
        int step;
        // "missing", "ended shown", "row missing", "unacknowledged", "server".
        QString kind;
        // "fresh login" or "long-lived client" for the states.
        QString where;
        QString detail;
        // Why no rule could tell it apart, or empty: an ended state shown
        // on a link whose count restarted without a report, where another
        // controller history makes the arrivals the server saw and in it
        // the state is on (COrderExcuse).  A state missing is never
        // excused, nor what a count that began with a report decided.
        QString excuse;
        // Which reading the site guide leaves open after a start holds, or
        // empty: an ended state shown, never excused, counted apart.
        QString ambiguity;
        // The arrival that decided the state in that history or reading.
        QString excuseDetail;
    };
    // What a history went through.
    struct Tally
    {
        int steps = 0;
        int events = 0;
        int checkpoints = 0;
        int terms = 0;
        int kills = 0;
        int restartsReported = 0;
        int restartsSilent = 0;
        int restartsSkipped = 0;
        int timeSets = 0;
        int stillClocks = 0;
        int quietSpells = 0;
        int drops = 0;
        COrderLink::Counts network;
    };

    static constexpr int LinkBase = 4;

    explicit COrderRun(const QSet<QString> &faults);
    ~COrderRun();

    bool start();
    // Plays the steps; stops after the first checkpoint that diverges when
    // asked to.
    void play(const QList<OrderStep> &steps, bool stopAtDivergence);
    QList<Divergence> divergences() const { return m_divergences; }
    // The step of the first checkpoint that diverged beyond what the
    // restarts explain or a start leaves open, or -1.
    int firstFailingStep() const;
    Tally tally() const;
    QString diagnostics() { return m_site.diagnostics(); }

private:
    struct Clock
    {
        QDateTime time = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9));
        bool still = false;
    };

    void run(int index, const OrderStep &step);
    void make(const OrderStep &step);
    // The controller's clock at its next message: a second on, unless it stands still.
    QDateTime tick(const OrderStep &step);
    QByteArray stampedRest(const OrderStep &step, bool device);
    void restartCount(const OrderStep &step);
    void killServer(const OrderStep &step);
    bool startServer();
    bool logInLongLived();
    void feedLongLived();
    void checkpoint(int index);
    void compare(int index, const QString &where, const QSet<QString> &shown);
    QSet<QString> freshLogin(int index);
    void compareRows(int index);
    void diverge(int index, const QString &kind, const QString &where, const QString &detail, int link);
    // Fills in the excuse or the ambiguity, if any.
    void judge(Divergence *divergence, int link) const;
    void writeExplanation(const Divergence &divergence, int link) const;
    void clearAgreeingLinks(int index);
    COrderLink &link(int index) { return *m_links.at(size_t(index)); }

    QSet<QString> m_faults;
    CAlarmSite m_site;
    std::vector<std::unique_ptr<COrderLink>> m_links;
    QMap<QPair<int, int>, Clock> m_clocks;
    // Each controller's start number, one more at each start it reports.
    QMap<QPair<int, int>, quint16> m_startNumbers;
    // By link: its counts that began with a restart that reported nothing,
    // with how many messages the link had numbered then.  A count is clear
    // once a checkpoint finds its link in agreement a window of messages
    // later.
    QMap<int, QMap<int, int>> m_silentCounts;
    COrderTruth m_truth;
    CClientPicture m_longPicture;
    QScopedPointer<CFakeMonitorClient> m_longLived;
    bool m_serverUp = false;
    QList<Divergence> m_divergences;
    Tally m_tally;
};

#pragma once

#include "CLogControllers.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

class QSqlDatabase;

// Where the state is rebuilt from at start: the first row of the system log
// a current state may still come from.  Every controller's rows before the
// newest reset that covers it are ended by that reset; the rows are replayed
// from the oldest of those places (or a controller's first row, when no
// reset covers it), and the replay ends again what the resets end.  What a
// reset covers is asked of CEventIdentity::resetCovers, the rule the live
// state keeps, so the state rebuilt agrees with the state before the restart
// on every link, also for a reset naming no controller and for two links'
// controllers of one number.
class CReplayStart
{
public:
    // The place in the order column (rowid, or atime on a database without
    // one); invalid when no row is to be replayed for a controller's sake.
    static QVariant find(const QSqlDatabase &database, const QString &order, const QSet<qint32> &resetCodes);

private:
    static QVariant findPlace(const QSqlDatabase &database, const QString &order, const QSet<qint32> &resetCodes);

    struct Reset
    {
        QVariant at;
        int com = 0;
        int controller = 0;
    };
    // The rows of one controller: the number the rows' column holds, the
    // source their detail names (-1: one no reset names), the oldest.
    struct Controller
    {
        int com = -1;
        int controller = 0;
        QVariant oldest;
    };

    static QVariant fromNewestResets(const QSqlDatabase &database, QList<CLogControllers::Entry> uncovered,
                                     const QSet<qint32> &resetCodes);
    // Whether a reset whose row's controller column holds that may cover a
    // controller still uncovered (read before the row is decoded).
    static bool mayCover(const QString &controllerColumn, const QList<CLogControllers::Entry> &uncovered);
    // The reset's link and controller at the place: the uncovered
    // controllers it covers are covered from there.
    static void coverBy(int com, int controller, qint64 at, QList<CLogControllers::Entry> *uncovered,
                        const std::function<void(qint64)> &cover);
    static QList<Reset> resetsTaken(const QSqlDatabase &database, const QString &order,
                                    const QSet<qint32> &resetCodes);
    static QList<Controller> controllers(const QSqlDatabase &database, const QString &order,
                                         const QSet<int> &sources);
    static QVariant newestCovering(const QList<Reset> &resets, const Controller &controller);
    static bool isBefore(const QVariant &first, const QVariant &second);
};

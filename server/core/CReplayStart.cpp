#include "CReplayStart.h"

#include "CEvent.h"
#include "CEventIdentity.h"
#include "CLogControllers.h"
#include "CSysLog.h"
#include "ServerTiming.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSharedPointer>
#include <QSqlQuery>
#include <QtDebug>

#include <algorithm>

namespace {
// The source in a row's detail: its JSON keys come sorted, so the source is
// always followed by the device type, and a quote inside a text is escaped.
QString sourcePattern(int com)
{
    return QStringLiteral("%\"com\":%1,\"deviceType\"%").arg(com);
}
} // namespace

QVariant CReplayStart::find(const QSqlDatabase &database, const QString &order, const QSet<qint32> &resetCodes)
{
    const QVariant start = findPlace(database, order, resetCodes);
    qCDebug(lcServerTiming, "%lld ms: start: the replay's first row found", ServerTiming::sinceStartMs());
    return start;
}

QVariant CReplayStart::findPlace(const QSqlDatabase &database, const QString &order, const QSet<qint32> &resetCodes)
{
    if (order == QLatin1String("rowid")) {
        const QList<CLogControllers::Entry> controllers = CLogControllers::read(database);
        if (!controllers.isEmpty())
            return fromNewestResets(database, controllers, resetCodes);
    }
    const QList<Reset> resets = resetsTaken(database, order, resetCodes);
    QSet<int> sources;
    for (const Reset &reset : resets)
        sources.insert(reset.com);
    QVariant start;
    for (const Controller &controller : controllers(database, order, sources)) {
        const QVariant covering = newestCovering(resets, controller);
        const QVariant from = covering.isValid() && isBefore(controller.oldest, covering) ? covering
                                                                                            : controller.oldest;
        if (!start.isValid() || isBefore(from, start))
            start = from;
    }
    return start;
}

// A reset a controller sent again after newer messages is history (kept as
// late): the state goes on from the reset it copies.
QList<CReplayStart::Reset> CReplayStart::resetsTaken(const QSqlDatabase &database, const QString &order,
                                                     const QSet<qint32> &resetCodes)
{
    QList<Reset> resets;
    if (resetCodes.isEmpty())
        return resets;
    QSqlQuery query(database);
    query.prepare(QStringLiteral("Select Action, atime, content, controller, %1 From syslog Where Action In (%2) "
                                 "Order By %1")
                      .arg(order, CSysLog::codeList(resetCodes)));
    if (!query.exec()) {
        qWarning() << "System log resets cannot be read back:" << query.lastError().text();
        return resets;
    }
    while (query.next()) {
        const CEvent event = CSysLog::eventOf(CSysLog::rowOf(query));
        if (!event.late)
            resets.append(Reset{query.value(4), event.com, event.panelId});
    }
    return resets;
}

// One pass over the log: every controller with rows, by the number in the
// rows' column and the source in their detail when a reset names it; rows
// of any other source (or of no detail) fall together, which only a reset
// of every source covers.
QList<CReplayStart::Controller> CReplayStart::controllers(const QSqlDatabase &database, const QString &order,
                                                          const QSet<int> &sources)
{
    QString source = QStringLiteral("-1");
    if (!sources.isEmpty()) {
        source = QStringLiteral("Case");
        for (int com : sources)
            source += QStringLiteral(" When content Like ? Then %1").arg(com);
        source += QStringLiteral(" Else -1 End");
    }
    QSqlQuery query(database);
    query.prepare(QStringLiteral("Select controller, source, Min(at) From (Select controller, %1 As source, %2 As at "
                                 "From syslog) As logged Group By controller, source")
                      .arg(source, order));
    for (int com : sources)
        query.addBindValue(sourcePattern(com));
    QList<Controller> found;
    if (!query.exec()) {
        qWarning() << "System log controllers cannot be read back:" << query.lastError().text();
        // Nothing known of them: the whole log is replayed.
        found.append(Controller{-1, 0, QVariant(0)});
        return found;
    }
    while (query.next())
        found.append(Controller{query.value(1).toInt(), query.value(0).toInt(), query.value(2)});
    return found;
}

QVariant CReplayStart::newestCovering(const QList<Reset> &resets, const Controller &controller)
{
    for (auto reset = resets.crbegin(); reset != resets.crend(); ++reset) {
        if (CEventIdentity::resetCovers(reset->com, reset->controller, controller.com, controller.controller))
            return reset->at;
    }
    return QVariant();
}

// Row numbers and event times alike compare as text once numbers are padded.
bool CReplayStart::isBefore(const QVariant &first, const QVariant &second)
{
    const auto sortable = [](const QVariant &at) {
        return at.type() == QVariant::String ? at.toString()
                                              : QStringLiteral("%1").arg(at.toLongLong(), 20, 10, QLatin1Char('0'));
    };
    return sortable(first) < sortable(second);
}

// The resets, newest first, until every controller the log holds has the
// newest reset that covers it, or the resets left are older than the first
// row of every controller still uncovered.  A reset is decoded only when it
// may cover one still uncovered: in a storm the controllers that reset
// often are covered at once, and their thousands of older resets, read on
// the way to a quiet controller's, cost a column's compare each.
QVariant CReplayStart::fromNewestResets(const QSqlDatabase &database, QList<CLogControllers::Entry> uncovered,
                                        const QSet<qint32> &resetCodes)
{
    const QHash<int, int> links = CLogControllers::linksByType(database);
    qint64 start = -1;
    const auto cover = [&start](qint64 from) { start = start < 0 ? from : qMin(start, from); };
    // One read per reset code, each newest first along the codes' index,
    // merged: no read sorts all of a long log's resets.
    QList<QSharedPointer<QSqlQuery>> reads;
    for (qint32 code : resetCodes) {
        QSharedPointer<QSqlQuery> read(new QSqlQuery(database));
        read->setForwardOnly(true);
        // The place and the controller only: the detail is fetched for the
        // few resets that may cover a controller still uncovered.
        read->prepare(QStringLiteral("Select controller, rowid From syslog Where Action = ? Order By rowid Desc"));
        read->addBindValue(QString::number(code));
        if (read->exec() && read->next())
            reads.append(read);
    }
    QSqlQuery row(database);
    row.prepare(QStringLiteral("Select Action, atime, content, controller From syslog Where rowid = ?"));
    while (!reads.isEmpty() && !uncovered.isEmpty()) {
        int newest = 0;
        for (int i = 1; i < reads.size(); ++i) {
            if (reads.at(i)->value(1).toLongLong() > reads.at(newest)->value(1).toLongLong())
                newest = i;
        }
        QSqlQuery &query = *reads.at(newest);
        const qint64 at = query.value(1).toLongLong();
        // Every row of a controller whose first row came after this reset
        // came after the older ones too.  (A reset kept as late covers
        // nothing, but the older resets are read for it anyway.)
        for (int i = uncovered.size() - 1; i >= 0; --i) {
            if (uncovered.at(i).first > at) {
                cover(uncovered.at(i).first);
                uncovered.removeAt(i);
            }
        }
        if (mayCover(query.value(0).toString(), uncovered)) {
            row.bindValue(0, at);
            if (row.exec() && row.next()) {
                const CEvent reset = CSysLog::eventOf(CSysLog::rowOf(row));
                if (!reset.late)
                    coverBy(CLogControllers::linkOf(reset, links), reset.panelId, at, &uncovered, cover);
            }
        }
        if (!query.next())
            reads.removeAt(newest);
    }
    for (const CLogControllers::Entry &entry : qAsConst(uncovered))
        cover(entry.first);
    return start < 0 ? QVariant() : QVariant(start);
}

// A reset naming a controller covers only that number's controllers; one
// naming none may cover any.
bool CReplayStart::mayCover(const QString &controllerColumn, const QList<CLogControllers::Entry> &uncovered)
{
    bool named = false;
    const int controller = controllerColumn.toInt(&named);
    if (!named || controller == 0)
        return true;
    return std::any_of(uncovered.cbegin(), uncovered.cend(),
                       [controller](const CLogControllers::Entry &entry) { return entry.controller == controller; });
}

void CReplayStart::coverBy(int com, int controller, qint64 at, QList<CLogControllers::Entry> *uncovered,
                           const std::function<void(qint64)> &cover)
{
    for (int i = uncovered->size() - 1; i >= 0; --i) {
        const CLogControllers::Entry &entry = uncovered->at(i);
        if (CEventIdentity::resetCovers(com, controller, entry.com, entry.controller)) {
            cover(at);
            uncovered->removeAt(i);
        }
    }
}

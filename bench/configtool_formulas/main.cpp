// Time to write and read 1,000 linkage formulas of 17 elements each (three
// groups of four inputs, five outputs) through the formula store, next to
// bare SQLite statements writing and reading the same rows in the same
// transactions: one per formula for the editor's inserts, one for a burst
// received from a controller.  Both run on one copy of the template database
// with synchronous=off, so the figures compare code, not the disk.
// Checked (the bench fails otherwise): each way of writing leaves the same
// rows as the bare statements, and the store reads every formula back as
// the bench made it, in order: each field of its head, of each input
// group's elements and of each output, in their order (every element's
// fields varied from element to element, so elements read back in another
// order, or two fields exchanged, show).
// --quick: 50 formulas, one round.  --scale N: N controllers of 1,000
// formulas each (a controller holds no more), written, received and read
// controller by controller; the targets are ratios, the same at every scale.

#include "BenchChecks.h"
#include "CFormula.h"
#include "CGlobal.h"
#include "CLinkageManager.h"
#include "CProjectSchema.h"
#include "CTempAppFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Set by main: the full run or the quick one; the controllers by the scale.
int formulas = 1000;
int controllers = 1;
int rounds = 3;

CElement *element(int kind, int state, int zone, int device, bool output, int delay = 0)
{
    auto *e = new CElement;
    e->IsOutput = output;
    e->DevType = kind;
    e->State = static_cast<quint8>(state);
    e->Zone0 = QStringLiteral("%1").arg(zone, 6, 10, QLatin1Char('0'));
    e->DevNum0 = QStringLiteral("%1").arg(device, 2, 10, QLatin1Char('0'));
    if (output)
        e->DelayTime = QString::number(delay);
    return e;
}

// Formula n: every element's type, zone and device varied from element to
// element (and the outputs' delays), so no two read the same.  The states
// are those the formula text of a fire formula carries, varied too: an
// input tests the fire (0) or, one in four of odd formulas, a disabled alarm
// (55); the outputs start after their delay (7), stop (6), isolate (9) or
// release (8), the last three with no delay.  The level alternates 1 and 2.
std::unique_ptr<CFormula> sample(int n)
{
    static const int outputStates[] = {OutputDelayedStart, OutputStop, OutputIsolate, OutputRelease, OutputDelayedStart};
    auto f = std::make_unique<CFormula>();
    f->Type = 1;
    f->Level = quint8(1 + n % 2);
    f->Title = QStringLiteral("formula %1").arg(n);
    f->Description = QStringLiteral("three groups of four, five outputs (%1)").arg(n % 7);
    for (int g = 0; g < 3; ++g) {
        QList<CElement *> group;
        for (int e = 0; e < 4; ++e)
            group.append(element(10 + (n + g * 4 + e) % 7, e == 3 && n % 2 ? AlarmDisabled : 0, n % 900 + 1 + g,
                                 g * 4 + e + 1, false));
        f->Inputs.append(group);
    }
    for (int o = 0; o < 5; ++o) {
        const int state = outputStates[(n + o) % 5];
        f->Outputs.append(element(13 + o, state, n % 900 + 2 + o, o + 1, true, state == OutputDelayedStart ? 30 + 5 * o : 0));
    }
    return f;
}

QString elementText(const CElement &e)
{
    return QStringList{QString::number(e.DevType), QString::number(e.State), e.Zone0, e.DevNum0, e.Zone1, e.DevNum1,
                       QString::number(e.Step), e.DelayTime, QString::number(e.Neighbor)}
        .join(QLatin1Char(','));
}

// Every field a formula keeps, in order: the head, each input group's
// elements, the outputs.
QString formulaText(const CFormula &f, int controller)
{
    QStringList parts{QString::number(controller), QString::number(f.Type), QString::number(f.Level),
                      QString::number(f.CanRestore), f.Title, f.Description};
    for (const QList<CElement *> &group : f.Inputs) {
        QStringList elements;
        for (const CElement *e : group)
            elements << elementText(*e);
        parts << QStringLiteral("in[%1]").arg(elements.join(QLatin1Char(';')));
    }
    QStringList outputs;
    for (const CElement *e : f.Outputs)
        outputs << elementText(*e);
    parts << QStringLiteral("out[%1]").arg(outputs.join(QLatin1Char(';')));
    return parts.join(QLatin1Char('|'));
}

// The formulas read back against the bench's, in order; the first few that
// differ are named.
QStringList formulasNotAsMade(const QList<CFormula *> &read, const std::vector<std::unique_ptr<CFormula>> &made,
                              int controller)
{
    QStringList differ;
    for (int i = 0; i < qMax(int(read.size()), int(made.size())); ++i) {
        const QString got = i < read.size() ? formulaText(*read.at(i), read.at(i)->ControllerId) : QStringLiteral("(none)");
        const QString expected = i < int(made.size()) ? formulaText(*made.at(i), controller) : QStringLiteral("(none)");
        if (got != expected && differ.size() < 3)
            differ << QStringLiteral("controller %1, formula %2 read as %3, made as %4").arg(controller).arg(i).arg(got, expected);
    }
    return differ;
}

bool run(const QString &statement)
{
    QSqlQuery query;
    return query.exec(statement);
}

void resetTables()
{
    const QSqlDatabase db = QSqlDatabase::database();
    for (int controller = 1; controller <= controllers; ++controller) {
        CProjectSchema::dropFormulaTables(db, controller);
        CProjectSchema::createFormulaTables(db, controller);
    }
}

double timed(const std::function<void()> &work)
{
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        resetTables();
        QElapsedTimer timer;
        timer.start();
        work();
        best = qMin(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// The rows a formula of the controller becomes, written with statements
// prepared once.
class BareWriter
{
public:
    explicit BareWriter(int controller)
        : m_nController(controller)
        , m_header(QSqlDatabase::database())
        , m_input(QSqlDatabase::database())
        , m_output(QSqlDatabase::database())
    {
        m_header.prepare(QStringLiteral("insert into FormulaInfo_%1(Id, ControllerId, Type, Level, CanRestore, Title, "
                                        "Description) values(NULL, ?, ?, ?, ?, ?, ?)").arg(controller));
        m_input.prepare(QStringLiteral("insert into FormulaInItems_%1(Id, FormulaId, DevType, State, Zone0, DevNum0, "
                                       "Zone1, DevNum1, InIndex, Sequence, Step) values(NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                            .arg(controller));
        m_output.prepare(QStringLiteral("insert into FormulaOutItems_%1(Id, FormulaId, DevType, State, Zone0, DevNum0, "
                                        "Zone1, DevNum1, Sequence, DelayTime, Step, Neighbor) "
                                        "values(NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(controller));
    }

    void write(const CFormula &f)
    {
        const QVariantList header{m_nController, f.Type, f.Level, 0, f.Title, f.Description};
        for (int i = 0; i < header.size(); ++i)
            m_header.bindValue(i, header[i]);
        m_header.exec();
        const int id = m_header.lastInsertId().toInt();
        for (int g = 0; g < f.Inputs.size(); ++g) {
            for (int e = 0; e < f.Inputs[g].size(); ++e) {
                const CElement &x = *f.Inputs[g][e];
                const QVariantList values{id, x.DevType, x.State, x.Zone0, x.DevNum0, QString(""), QString(""), g + 1, e + 1, 0};
                for (int i = 0; i < values.size(); ++i)
                    m_input.bindValue(i, values[i]);
                m_input.exec();
            }
        }
        for (int o = 0; o < f.Outputs.size(); ++o) {
            const CElement &x = *f.Outputs[o];
            const QVariantList values{id, x.DevType, x.State, x.Zone0, x.DevNum0, QString(""), QString(""), o + 1, x.DelayTime, 0, 0};
            for (int i = 0; i < values.size(); ++i)
                m_output.bindValue(i, values[i]);
            m_output.exec();
        }
    }

private:
    int m_nController;
    QSqlQuery m_header;
    QSqlQuery m_input;
    QSqlQuery m_output;
};

int bareRead(int controller)
{
    int values = 0;
    for (const char *statement :
         {"Select * From FormulaInfo_%1 Order by Type,id",
          "select * from FormulaInItems_%1 where FormulaId in (Select Id From FormulaInfo_%1) order by FormulaId,InIndex,Sequence",
          "select * from FormulaOutItems_%1 where FormulaId in (Select Id From FormulaInfo_%1) order by FormulaId,Sequence"}) {
        QSqlQuery query;
        query.setForwardOnly(true);
        query.exec(QString::fromLatin1(statement).arg(controller));
        const int columns = query.record().count();
        while (query.next()) {
            for (int i = 0; i < columns; ++i)
                values += query.value(i).isValid() ? 1 : 0;
        }
    }
    return values;
}

// The formula tables' rows as text, controller by controller, without the
// ids the writers choose.
QStringList storedRows()
{
    QStringList rows;
    for (int controller = 1; controller <= controllers; ++controller) {
        for (const char *statement :
             {"select f.ControllerId, f.Type, f.Level, f.Title, f.Description, i.DevType, i.State, i.Zone0, i.DevNum0, "
              "i.InIndex, i.Sequence from FormulaInfo_%1 f join FormulaInItems_%1 i on i.FormulaId = f.Id "
              "order by f.Id, i.InIndex, i.Sequence",
              "select f.ControllerId, f.Title, o.DevType, o.State, o.Zone0, o.DevNum0, o.Sequence, o.DelayTime "
              "from FormulaInfo_%1 f join FormulaOutItems_%1 o on o.FormulaId = f.Id order by f.Id, o.Sequence"}) {
            QSqlQuery query;
            query.setForwardOnly(true);
            query.exec(QString::fromLatin1(statement).arg(controller));
            const int columns = query.record().count();
            while (query.next()) {
                QStringList fields;
                for (int i = 0; i < columns; ++i)
                    fields << query.value(i).toString();
                rows << QStringLiteral("%1:").arg(controller) + fields.join(QLatin1Char('|'));
            }
        }
    }
    return rows;
}

void compareRows(BenchChecks &checks, const char *what, const QStringList &stored, const QStringList &bare)
{
    if (!checks.expectEqual(stored.size(), bare.size(), QStringLiteral("%1: element rows against the bare statements'")
                                                            .arg(QLatin1String(what))))
        return;
    int i = 0;
    while (i < stored.size() && stored.at(i) == bare.at(i))
        ++i;
    checks.expect(i == stored.size(), QStringLiteral("%1: row %2 is %3, bare %4")
                                          .arg(QLatin1String(what)).arg(i).arg(stored.value(i), bare.value(i)));
}

// A formula record as the controller sends it back: its type and level
// beside its text.
CEvent received(int controller, int n, const CFormula &formula, const QString &record)
{
    CEvent event;
    event.m_nCommand = 9;
    event.m_uchKind = 5;
    event.m_uchControllerId = static_cast<quint8>(controller);
    event.m_uchFirst = formula.Type;
    event.m_nLast = formula.Level;
    event.m_nNumber1 = n + 1;
    event.m_strText2 = record;
    return event;
}

void print(BenchChecks &checks, const char *what, double store, double bare)
{
    std::printf("%-44s store %8.2f ms   bare SQLite %8.2f ms   %.2fx (target within 2x)\n", what, store, bare,
                store / bare);
    std::fflush(stdout);
    checks.expectAtMost(store / bare, 2, QStringLiteral("%1 store / bare SQLite").arg(QLatin1String(what)));
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchChecks::isQuick(argc, argv)) {
        formulas = 50;
        rounds = 1;
    }
    controllers = BenchChecks::scale(argc, argv);
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZynFireSystem.db"));
    if (!QFile::copy(CTempAppFolder::stagedFolder() + QStringLiteral("/ZynFireSystem.db"), path)) {
        std::fprintf(stderr, "template database not found\n");
        return 1;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(path);
    if (!db.open() || !run(QStringLiteral("pragma synchronous=off")))
        return 1;
    CGlobal::instance()->setSelectedControllerId(1);

    std::vector<std::unique_ptr<CFormula>> samples;
    for (int n = 0; n < formulas; ++n)
        samples.push_back(sample(n));
    CLinkageManager store;
    QStringList records;
    for (const auto &f : samples)
        records.append(store.formulaRecord(*f));

    std::printf("%d controller(s) of %d formulas of 17 elements, best of %d rounds\n", controllers, formulas, rounds);
    bool failed = false;
    BenchChecks checks;
    const double inserts = timed([&] {
        for (int controller = 1; controller <= controllers; ++controller) {
            CGlobal::instance()->setSelectedControllerId(controller);
            for (const auto &f : samples)
                failed = store.insertFormula(*f) < 0 || failed;
        }
    });
    const QStringList inserted = storedRows();
    const double bareInserts = timed([&] {
        for (int controller = 1; controller <= controllers; ++controller) {
            BareWriter writer(controller);
            for (const auto &f : samples) {
                db.transaction();
                writer.write(*f);
                db.commit();
            }
        }
    });
    const QStringList bareRows = storedRows();
    checks.expectEqual(bareRows.size(), controllers * formulas * 17, QStringLiteral("element rows of the bare statements"));
    compareRows(checks, "write, one transaction per formula", inserted, bareRows);
    print(checks, "write, one transaction per formula:", inserts, bareInserts);

    const double burst = timed([&] {
        for (int controller = 1; controller <= controllers; ++controller) {
            for (int n = 0; n < formulas; ++n)
                store.queueSave(received(controller, n, *samples[size_t(n)], records[n]));
        }
        failed = !store.saveAll() || failed;
    });
    compareRows(checks, "write, received burst", storedRows(), bareRows);
    const double bareBurst = timed([&] {
        db.transaction();
        for (int controller = 1; controller <= controllers; ++controller) {
            BareWriter writer(controller);
            for (const auto &f : samples)
                writer.write(*f);
        }
        db.commit();
    });
    print(checks, "write, received burst in one transaction:", burst, bareBurst);

    resetTables();
    for (int controller = 1; controller <= controllers; ++controller) {
        CGlobal::instance()->setSelectedControllerId(controller);
        for (const auto &f : samples)
            store.insertFormula(*f);
    }
    double read = 1e300;
    double bare = 1e300;
    for (int round = 0; round < rounds; ++round) {
        double readMs = 0;
        double bareMs = 0;
        for (int controller = 1; controller <= controllers; ++controller) {
            CGlobal::instance()->setSelectedControllerId(controller);
            QElapsedTimer timer;
            timer.start();
            const QList<CFormula *> all = store.readFormulas(0);
            readMs += timer.nsecsElapsed() / 1e6;
            const QStringList differ = formulasNotAsMade(all, samples, controller);
            checks.expect(differ.isEmpty() && all.size() == formulas,
                          QStringLiteral("round %1: %2 formulas read, %3 made: %4")
                              .arg(round).arg(all.size()).arg(formulas).arg(differ.join(QLatin1String("; "))));
            qDeleteAll(all);
            timer.restart();
            failed = bareRead(controller) == 0 || failed;
            bareMs += timer.nsecsElapsed() / 1e6;
        }
        read = qMin(read, readMs);
        bare = qMin(bare, bareMs);
    }
    print(checks, controllers == 1 ? "read all formulas of the controller:" : "read all formulas of each controller:",
          read, bare);
    checks.expect(!failed, QStringLiteral("a write or read did not complete"));
    return checks.exitCode();
}

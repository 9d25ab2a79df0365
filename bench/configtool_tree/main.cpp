// Time to build the project tree of a KorSeries project of 60 controllers,
// each as full as the 2400 model lets it be (18 loops, 8 bus-control panels,
// 8 direct-control panels), from the tree events the managers send, next to
// appending the same nodes to a bare QStandardItemModel, in the same run.
// Checked (the bench fails otherwise): both models hold every node, and the
// tree shows each node's text where the bench's own model has it (controller
// number and name, each branch and its numbered entries, in order), so a
// node under the wrong parent, a swapped number or name shows.
// The target is judged by the median of the rounds' own ratios, each tree
// next to the bare model built right after it: on a shared machine a burst
// of other work lands in a round or two and moves neither the median nor
// the verdict, where the best of each side alone may pair a tree built in
// a busy moment with a bare model built in a quiet one.
// --quick: 2 controllers, one round.  --scale N: N times the controllers, up
// to the 250 a project can number (so at most 4); the target is a ratio, the
// same at every scale.

#include "BenchChecks.h"
#include "BenchTiming.h"
#include "CBenchTemplateProject.h"
#include "CConfig.h"
#include "CEvent.h"
#include "QProject.h"
#include "TreeModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <QStandardItemModel>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

int controllers = 60;  // set by main: the full run or the quick one, times the scale
constexpr int maxControllers = 250;
// The limits of the KorSeries 2400 model in the staged SysSet.xml.
constexpr int loops = 18;
constexpr int busPanels = 8;
constexpr int directPanels = 8;
int rounds = 15;

struct Branch
{
    int kind;
    QString text;
    QString prefix;
    int entries;
};

const QList<Branch> &branches()
{
    static const QList<Branch> list = {{4, QStringLiteral("回路"), QStringLiteral("回路"), loops},
                                       {23, QStringLiteral("火灾显示盘"), QString(), 0},
                                       {3, QStringLiteral("总线控制盘"), QStringLiteral("总线控制盘"), busPanels},
                                       {6, QStringLiteral("直控盘"), QStringLiteral("直控盘"), directPanels}};
    return list;
}

QString controllerName(int controller)
{
    return QStringLiteral("K%1").arg(controller);
}

CEvent treeEvent(int kind, int controller, int loop, const QString &text1, const QString &text2)
{
    CEvent event;
    event.m_nCommand = 2;
    event.m_uchKind = quint8(kind);
    event.m_uchControllerId = quint8(controller);
    event.m_uchAddress = quint8(loop);
    event.m_strText1 = text1;
    event.m_strText2 = text2;
    return event;
}

// The text of every node below the index, depth first, each after its depth.
QStringList nodeTexts(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex(), int depth = 0)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        texts << QStringLiteral("%1 %2").arg(depth).arg(index.data().toString());
        texts += nodeTexts(model, index, depth + 1);
    }
    return texts;
}

// Nodes of the model below the given index, that index not counted.
int nodesBelow(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex())
{
    int nodes = 0;
    for (int row = 0; row < model.rowCount(parent); ++row)
        nodes += 1 + nodesBelow(model, model.index(row, 0, parent));
    return nodes;
}

double buildTree(QProject *project, int &nodes, QStringList *texts = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    TreeModel model(project);
    for (int controller = 1; controller <= controllers; ++controller) {
        const QString name = controllerName(controller);
        model.receiveEvent(QVariant::fromValue(treeEvent(1, controller, controller - 1, name, QString())));
        for (const Branch &branch : branches()) {
            for (int number = 1; number <= branch.entries; ++number)
                model.receiveEvent(QVariant::fromValue(treeEvent(branch.kind, controller, number, branch.prefix, name)));
        }
    }
    CEvent zones = treeEvent(10, 0, 0, QString(), QString());
    zones.m_uchFirst = 255;
    model.receiveEvent(QVariant::fromValue(zones));
    const double ms = timer.nsecsElapsed() / 1e6;
    nodes = nodesBelow(model);
    if (texts)
        *texts = nodeTexts(model);
    return ms;
}

QList<QStandardItem *> row(const QString &text, int kind, int number)
{
    return {new QStandardItem(text), new QStandardItem(QString::number(kind)), new QStandardItem(QString::number(number))};
}

double buildBare(int &nodes, QStringList *texts = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    QStandardItemModel model;
    QStandardItem *project = new QStandardItem(QStringLiteral("工程"));
    model.appendRow(project);
    for (int controller = 1; controller <= controllers; ++controller) {
        QList<QStandardItem *> node = row(QString::number(controller) + QLatin1Char('-') + controllerName(controller), 1, controller);
        project->appendRow(node);
        for (const Branch &branch : branches()) {
            QList<QStandardItem *> branchRow = row(branch.text, branch.kind, controller);
            node.first()->appendRow(branchRow);
            for (int number = 1; number <= branch.entries; ++number)
                branchRow.first()->appendRow(row(branch.prefix + QString::number(number), branch.kind, number));
        }
    }
    project->appendRow(row(QStringLiteral("分区"), 10, 0));
    const double ms = timer.nsecsElapsed() / 1e6;
    nodes = nodesBelow(model);
    if (texts)
        *texts = nodeTexts(model);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchChecks::isQuick(argc, argv)) {
        controllers = 2;
        rounds = 1;
    }
    controllers *= BenchChecks::scale(argc, argv);
    if (controllers > maxControllers) {
        std::fprintf(stderr, "%d controllers asked, a project numbers at most %d\n", controllers, maxControllers);
        return 1;
    }
    QApplication app(argc, argv);
    BenchChecks checks;
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    CBenchTemplateProject bench(QStringLiteral("tree.prj"));
    if (!bench.project())
        return 1;
    CConfig *config = CConfig::instance();
    config->m_nControllerType = 250;
    {
        QSqlQuery query;
        query.prepare(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description, ControllerCode) "
                                     "values (?, ?, 'K', ?)"));
        for (int controller = 1; controller <= controllers; ++controller) {
            query.addBindValue(controller);
            query.addBindValue(controllerName(controller));
            query.addBindValue(QStringLiteral("c%1").arg(controller));
            checks.expect(query.exec(), QStringLiteral("controller %1 not stored").arg(controller));
        }
    }
    // Opened again so the project reads the controllers just stored.
    bench.reopen();
    QProject *project = bench.project();
    config->m_nControllerType = 250;
    for (int controller = 1; controller <= controllers; ++controller) {
        ControllerTypeInfo &type = config->controllerTypeEntry(controllerName(controller));
        type.maxLoop = loops;
        type.maxHandKeyPanel = busPanels;
        type.maxMulDevPanel = directPanels;
    }

    double tree = 1e300;
    double bare = 1e300;
    QList<double> ratios;
    int treeNodes = 0, bareNodes = 0;
    for (int round = 0; round < rounds; ++round) {
        const double treeMs = buildTree(project, treeNodes);
        const double bareMs = buildBare(bareNodes);
        tree = std::min(tree, treeMs);
        bare = std::min(bare, bareMs);
        ratios << treeMs / bareMs;
    }
    const double ratio = BenchTiming::percentile(ratios, 0.5);
    const int nodes = 2 + controllers * (1 + branches().size() + loops + busPanels + directPanels);
#ifdef NDEBUG
    const char *build = "release";
#else
    const char *build = "debug";
#endif
    std::printf("project tree, %d controllers, %d nodes (%s build, %d interleaved rounds)\n", controllers, nodes, build,
                rounds);
    std::printf("  TreeModel from tree events:     %8.2f ms (best round)\n", tree);
    std::printf("  bare QStandardItemModel:        %8.2f ms (best round)\n", bare);
    std::printf("  ratio: %.2fx, median of the rounds' own ratios (target within 2x); ratio of the best rounds %.2fx\n",
                ratio, tree / bare);
    checks.expectEqual(bareNodes, nodes, QStringLiteral("nodes of the bare model"));
    checks.expectEqual(treeNodes, nodes, QStringLiteral("nodes of the project tree"));
    QStringList treeTexts, bareTexts;
    buildTree(project, treeNodes, &treeTexts);
    buildBare(bareNodes, &bareTexts);
    // The project node is named by the project's own event, which neither side sends.
    treeTexts.removeFirst();
    bareTexts.removeFirst();
    int same = 0;
    while (same < treeTexts.size() && same < bareTexts.size() && treeTexts.at(same) == bareTexts.at(same))
        ++same;
    checks.expect(same == treeTexts.size() && same == bareTexts.size(),
                  QStringLiteral("node %1 below the project of the project tree reads \"%2\", the bench's model \"%3\"")
                      .arg(same).arg(treeTexts.value(same, QStringLiteral("(none)")),
                                     bareTexts.value(same, QStringLiteral("(none)"))));
    std::fflush(stdout);
    checks.expectAtMost(ratio, 2, QStringLiteral("project tree / bare model, median of the rounds"));
    return checks.exitCode();
}

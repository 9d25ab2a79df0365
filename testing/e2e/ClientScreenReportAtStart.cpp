// Compiled only into the monitoring client's test build (see this folder's
// CMakeLists.txt): with ZYN_SCREEN_REPORT set to a file, the client writes
// what its operator sees into that file a few times a second: the
// first-alarm line, the rows of the event lists, the zones of the tree with
// their marks, every device symbol of the pictures with its state and the
// text of every line of words on screen (labels, the status bar's). A
// site drill reads the file from outside while the client runs.
#include "CDevice.h"
#include "QDeviceEventModel.h"
#include "QDeviceGraphicsItem.h"
#include "QProjectWidget.h"
#include "QTabEventWidget.h"
#include "QZoneGraphicsScene.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSaveFile>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QWidget>

namespace {

constexpr int ReportIntervalMs = 250;

QJsonArray firstAlarmLines(QWidget *top)
{
    QJsonArray lines;
    for (QLabel *label : top->findChildren<QLabel *>()) {
        if (label->text().startsWith(QStringLiteral("首警信息")))
            lines.append(label->text());
    }
    return lines;
}

QJsonArray shownTexts(QWidget *top)
{
    QJsonArray texts;
    for (QLabel *label : top->findChildren<QLabel *>()) {
        if (label->isVisible() && !label->text().isEmpty())
            texts.append(label->text());
    }
    for (QStatusBar *bar : top->findChildren<QStatusBar *>()) {
        if (bar->isVisible() && !bar->currentMessage().isEmpty())
            texts.append(bar->currentMessage());
    }
    return texts;
}

QJsonArray eventRows(QWidget *top)
{
    QJsonArray rows;
    for (QTabEventWidget *lists : top->findChildren<QTabEventWidget *>()) {
        for (auto tab = lists->tabs().cbegin(); tab != lists->tabs().cend(); ++tab) {
            const QAbstractItemModel *model = tab->m_pModel;
            if (!model)
                continue;
            for (int row = 0; row < model->rowCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < model->columnCount(); ++column)
                    cells.append(model->index(row, column).data().toString());
                rows.append(QJsonObject{{QStringLiteral("tab"), tab->m_strTitle},
                                        {QStringLiteral("cells"), QJsonArray::fromStringList(cells)}});
            }
        }
    }
    return rows;
}

QJsonArray treeZones(QWidget *top)
{
    // The tree keeps a zone's state in the user data of its third column.
    constexpr int stateColumn = 2;
    QJsonArray zones;
    for (QProjectWidget *tree : top->findChildren<QProjectWidget *>()) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            zones.append(QJsonObject{{QStringLiteral("text"), (*it)->text(0)},
                                     {QStringLiteral("state"), (*it)->data(stateColumn, Qt::UserRole).toInt()}});
        }
    }
    return zones;
}

QJsonArray symbols(QWidget *top)
{
    QJsonArray placed;
    for (QZoneGraphicsScene *scene : top->findChildren<QZoneGraphicsScene *>()) {
        for (QGraphicsItem *item : scene->items()) {
            if (item->type() != QDeviceGraphicsItem::Type)
                continue;
            auto *symbol = static_cast<QDeviceGraphicsItem *>(item);
            if (!symbol->device())
                continue;
            placed.append(QJsonObject{{QStringLiteral("zone"), scene->zoneNumber()},
                                      {QStringLiteral("code"), symbol->device()->m_strDeviceCode},
                                      {QStringLiteral("state"), symbol->deviceState()}});
        }
    }
    return placed;
}

void writeReport(const QString &path)
{
    QJsonArray lines, rows, zones, placed, texts;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (const auto &value : firstAlarmLines(top))
            lines.append(value);
        for (const auto &value : shownTexts(top))
            texts.append(value);
        for (const auto &value : eventRows(top))
            rows.append(value);
        for (const auto &value : treeZones(top))
            zones.append(value);
        for (const auto &value : symbols(top))
            placed.append(value);
    }
    const QJsonObject report{{QStringLiteral("firstAlarm"), lines},
                             {QStringLiteral("events"), rows},
                             {QStringLiteral("zones"), zones},
                             {QStringLiteral("symbols"), placed},
                             {QStringLiteral("texts"), texts}};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(report).toJson(QJsonDocument::Compact));
    file.commit();
}

void startScreenReport()
{
    const QString path = qEnvironmentVariable("ZYN_SCREEN_REPORT");
    if (path.isEmpty())
        return;
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [path] { writeReport(path); });
    timer->start(ReportIntervalMs);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startScreenReport)

/*
 * Ties tests of the formula canvas to a common round trip: showFormula() takes a formula in text
 * notation, the test drops, drags or clicks, and the outcome is read back as text. That text comes
 * from the formula itself or, through describeScene(), from the items in the scene. Test bodies
 * and helpers share the scene, canvas, formula and palette through members, along with the
 * collected messages and a preset answer. Anything that steers an action, such as m_answer, a
 * singleton setting or a signal spy, has to be in place before that action runs.
 */
#pragma once

// The graphic formula editor offscreen: the test class, its fixture and the
// scene helpers its three source files share.

#include "SceneMouse.h"
#include "CBlankGraphicsItem.h"
#include "CElementContainer.h"
#include "CElementGraphicsItem.h"
#include "CElementMerge.h"
#include "CElementScene.h"
#include "CElementTreeWidget.h"
#include "CLineGraphicsItem.h"
#include "CMessageSink.h"
#include "CRelationGraphicsItem.h"
#include "FormulaNotation.h"
#include "QWidgetSetRelation.h"
#include "ZoneTestProject.h"

#include <QCheckBox>
#include <QDataStream>
#include <QGraphicsSceneMouseEvent>
#include <QIntValidator>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace FormulaNotation;

// QSignalSpy keeps signal arguments as QVariant; this lets the element pointer carried by
// elementEdit be read back with value<CElement *>().
Q_DECLARE_METATYPE(CElement *)

namespace {

// One line per scene item: kind of item and its cell, then what it shows.
inline QStringList describeScene(const CElementContainer &canvas)
{
    QStringList lines;
    for (QGraphicsItem *item : canvas.scene()->items()) {
        // The cell is derived from the item's position and written column first, then row. An
        // expected line such as "out 2,1 14 L M" therefore means column 2, row 1, kind 14, with a
        // line on its left and the mark set.
        const QString cell = QStringLiteral("%1,%2").arg(canvas.columnAt(item->x())).arg(canvas.rowAt(item->y()));
        if (auto *box = dynamic_cast<CElementGraphicsItem *>(item)) {
            lines << QStringLiteral("%1 %2 %3%4%5%6").arg(box->m_pElement->IsOutput ? "out" : "in", cell)
                         .arg(box->m_pElement->DevType)
                         .arg(box->m_bLineLeft ? " L" : "", box->m_bLineRight ? " R" : "", box->m_bMarked ? " M" : "");
        } else if (auto *blank = dynamic_cast<CBlankGraphicsItem *>(item)) {
            lines << QStringLiteral("blank %1%2").arg(cell, blank->m_bActive ? " G" : "");
        } else if (auto *line = dynamic_cast<CLineGraphicsItem *>(item)) {
            QString segments;
            // A segment is listed only if it is drawn; the star is added when it is also active,
            // so an active flag on an undrawn segment does not show up.
            segments += line->m_bUpperLeft ? (line->m_bUpperLeftActive ? " UL*" : " UL") : "";
            segments += line->m_bLowerLeft ? (line->m_bLowerLeftActive ? " LL*" : " LL") : "";
            segments += line->m_bUpperRight ? (line->m_bUpperRightActive ? " UR*" : " UR") : "";
            segments += line->m_bLowerRight ? (line->m_bLowerRightActive ? " LR*" : " LR") : "";
            lines << QStringLiteral("line %1%2").arg(cell, segments);
        } else if (auto *relation = dynamic_cast<CRelationGraphicsItem *>(item)) {
            lines << QStringLiteral("relation %1%2%3%4%5").arg(cell, relation->m_bInputsBelow ? " down" : "",
                                                              relation->m_bOutputsBelow ? " outdown" : "",
                                                              relation->m_bAnyGroupComplete ? " G" : "",
                                                              relation->m_bLowerGroupComplete ? " lowG" : "");
        }
    }
    // items() returns stacking order, which may change with the order of creation. Sorting keeps
    // comparisons independent of it.
    lines.sort();
    return lines;
}

// Drag data of the right format from some other program.
inline QMimeData *foreignData()
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Two 32-bit fields, eight bytes in all, so the data is long enough to parse and has to be
    // rejected for its content. The caller owns the returned object.
    stream << quint32(1) << qint32(1);
    auto *data = new QMimeData;
    data->setData(CElementTreeWidget::mimeType(), bytes);
    return data;
}

// Sends a whole drag synchronously, with one move halfway and one at the target. The last argument
// stays at the starting point throughout. Whatever the release queues has not run when this
// returns.
inline void dragBox(QGraphicsScene *scene, const QPointF &from, const QPointF &to)
{
    sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, from, from);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, (from + to) / 2, from);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, to, from);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, to, from);
}

} // namespace

// The graphic formula editor offscreen: a project copied from the shipped
// template supplies the device lookups of dropped elements.
class tst_FormulaCanvas : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once before everything else, while init() and cleanup() surround each test
    // function and, for tables, each data row.
    void initTestCase();
    void init();
    void cleanup();

    void formulaIsLaidOutInCells_data();
    void formulaIsLaidOutInCells();
    void sceneRectangleFollowsTheGrid_data();
    void sceneRectangleFollowsTheGrid();
    void completeGroupLightsThePathUp();
    void paintedSceneShowsTheConnections();
    void relationItemShowsTheFormulaSettings();
    void editingTakesTheDefaultZone_data();
    void editingTakesTheDefaultZone();

    void boxCaptions_data();
    void boxCaptions();
    void boxBoundsAndPainting();
    void boxDragEmitsOneMoveAndClickNone();

    void paletteDataNamesLiveEntriesOnly();
    void paletteRefusesDrops();

    void dropsPlaceElements_data();
    void dropsPlaceElements();
    void dropLimits_data();
    void dropLimits();
    void dropDefaultsFromTheProject_data();
    void dropDefaultsFromTheProject();
    void specialDropDefaults_data();
    void specialDropDefaults();

    void inputMoves_data();
    void inputMoves();
    void outputMoves_data();
    void outputMoves();
    void mergeRules_data();
    void mergeRules();
    void draggedBoxIsHandledAfterItsEvent();
    void doubleClickAsksForTheEditorOnlyWhileEditing();

    void deleteAndToggleSelected();
    void relationEditorWritesItsFields();
    void relationEditorRowsAndCount();

private:
    void showFormula(const QString &notation, bool editable = true);
    void drop(const QPointF &scenePoint, QMimeData *data);
    // Returns a palette item for an input or output of the given kind; tests may change or delete
    // it.
    QTreeWidgetItem *entry(bool input, int kind);

    ZoneTestProject m_project;
    // Members are destroyed in reverse order, so the canvas goes before the scene declared here.
    std::unique_ptr<CElementScene> m_scene;
    std::unique_ptr<CElementContainer> m_canvas;
    std::unique_ptr<CFormula> m_formula;
    std::unique_ptr<CElementTreeWidget> m_palette;
    QList<CMessageSink::Message> m_messages;
    // Answer given to a question the canvas asks: in the move tests 0 accepts a merge and 1
    // refuses it.
    int m_answer = 0;
};

/*
 * Lets tests run layout code without the main window. Constructing the object makes it the current
 * shell; calls made to it then land in public members, which the test sets beforehand or reads
 * afterwards. Palette requests go through offered, which hides the records already placed.
 */
#pragma once

#include "CDevice.h"
#include "CDeviceContainer.h"
#include "CGlobal.h"
#include "CItemView.h"
#include "CLayoutShell.h"
#include "CProject.h"

#include <QGraphicsView>
#include <QMap>
#include <QWidget>

// Stands in for the designer's main window: a real canvas view, a palette of
// records the test owns, and a record of what the items asked of it.
class CFakeLayoutShell : public CLayoutShell
{
public:
    CFakeLayoutShell() { setCurrent(this); }
    // Clears the current shell, so that no pointer to a destroyed fake stays behind.
    ~CFakeLayoutShell() override { setCurrent(nullptr); }

    QWidget *window() override { return &m_window; }
    QGraphicsScene *currentScene() const override { return m_pCurrentScene; }
    void setCurrentScene(QGraphicsScene *scene) override { m_pCurrentScene = scene; }
    void prepareCanvas(QTreeWidgetItem *pageNode) override
    {
        m_view.resetTransform();
        m_view.setDragMode(QGraphicsView::RubberBandDrag);
        m_view.m_pCurrentTreeItem = pageNode;
        m_pPageNode = pageNode;
    }
    void showScene(QGraphicsScene *scene) override { m_view.setScene(scene); }
    void setUndoActions(bool canUndo, bool canRedo) override
    {
        ++m_nUndoUpdates;
        m_bCanUndo = canUndo;
        m_bCanRedo = canRedo;
    }

    // The palette offers its records whose numbers the first project has not placed.
    CDevice *paletteRecord(const QString &deviceNumber) override
    {
        return offered().value(deviceNumber);
    }
    // Removes the offered record with the lowest number from m_palette and hands it over, whereas
    // paletteRecord leaves its record in place.
    CDevice *takePaletteRecord() override
    {
        const QMap<QString, CDevice *> rows = offered();
        if (rows.isEmpty())
            return nullptr;
        return m_palette.take(rows.firstKey());
    }
    void refreshPalette() override { ++m_nPaletteRefreshes; }
    bool continuousPlacement() const override { return m_bContinuous; }
    void showItem(CItemView *item) override { m_pShownItem = item; }

    // With "001" and "002" in the palette and "001" placed in the first project, only "002" is
    // offered. Without a project the whole palette is. The map is built anew on each call, so
    // later placements count at once.
    QMap<QString, CDevice *> offered() const
    {
        const QList<CProject *> &projects = CGlobal::instance()->m_listProjects;
        QMap<QString, CDevice *> rows;
        for (auto it = m_palette.cbegin(); it != m_palette.cend(); ++it) {
            if (projects.isEmpty() || !projects.first()->m_hashAllDevices.contains(it.key()))
                rows.insert(it.key(), it.value());
        }
        return rows;
    }

    QWidget m_window;
    // Must stay declared after m_window, whose address it takes: it is then built later and
    // destroyed first.
    CDeviceContainer m_view{&m_window};
    QGraphicsScene *m_pCurrentScene = nullptr;
    QTreeWidgetItem *m_pPageNode = nullptr;
    int m_nUndoUpdates = 0;
    bool m_bCanUndo = false;
    bool m_bCanRedo = false;
    QMap<QString, CDevice *> m_palette;
    int m_nPaletteRefreshes = 0;
    bool m_bContinuous = false;
    CItemView *m_pShownItem = nullptr;
};

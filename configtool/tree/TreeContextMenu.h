#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QWidget;

// The actions of the project tree's context menus, created once with the
// view as parent, and which of them a node offers.  Offering a hand-key,
// loop or network-node entry also sets the colour target and the clipboard
// kind that the chosen action then works with.
class TreeContextMenu : public QObject
{
    Q_OBJECT

public:
    // What decides the entries of one menu.
    struct Node
    {
        int kind = 0;
        int parentKind = -1;
        int number = 0;
        QString text;
        int projectType = 250;
        int mode = 0;
    };

    explicit TreeContextMenu(QWidget *view);

    // The entries for a node in order; a null action stands for a separator.
    QList<QAction *> entriesFor(const Node &node);
    // Adds the entries to menu; false when there are none.
    bool fill(QMenu *menu, const Node &node);

    int colourTarget() const { return m_nColourTarget; }
    int clipboardKind() const { return m_nClipboardKind; }

    QAction *addController = nullptr;
    QAction *modifyProject = nullptr;
    QAction *modifyMaster = nullptr;
    QAction *downloadProjectInfo = nullptr;
    QAction *modifyController = nullptr;
    QAction *deleteController = nullptr;
    QAction *controllerBackground = nullptr;
    QAction *downloadNetNodes = nullptr;
    QAction *exportExcel = nullptr;
    QAction *handKeyColour = nullptr;
    QAction *clearDownload = nullptr;
    QAction *clearLocal = nullptr;
    QAction *copy = nullptr;
    QAction *paste = nullptr;
    QAction *setZones = nullptr;

private:
    QAction *make(QWidget *view, const QString &text, const QString &icon);

    int m_nColourTarget = 0;
    int m_nClipboardKind = 0;
};

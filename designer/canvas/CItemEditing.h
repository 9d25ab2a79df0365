#pragma once

#include <QList>
#include <QString>

class CDialogZone;
class CItemView;
class CProject;
class QWidget;

// What editing a project, folder or zone shares: the picture the dialog
// shows and takes over, the owner choice and look of a node, and the
// refusal box.
class CItemEditing
{
public:
    // The picture as the dialog shows it: project folder + "/" + picture path.
    static QString shownPicture(const CItemView *item);
    // Takes a picked picture into the project folder under its own file name.
    // The file is written under a temporary name and then replaces the old
    // one, so a failed copy keeps the old picture (with a message); another
    // item that shows a file of that name is named in a warning.  False when
    // the item keeps its old picture.
    static bool takeOverPicture(CItemView *item, const QString &shown, const QString &picked);
    // True when an item of an open project other than `except` names the picture file.
    static bool pictureInUse(const QString &fileName, const CItemView *except);

    // The owner combo of a zone or folder dialog, shown only when the
    // project displays zones by user.
    static void fillOwnerChoice(CDialogZone &dialog, const CItemView *item);
    // Colours and tooltip of a zone's or folder's node by its owner.
    static void applyOwnerLook(CItemView *item);
    // Runs the zone dialog for a zone or folder: refuses a name another of
    // `siblings` has (with `takenText`), then applies colour, owner and
    // picture.  The confirmed name, or empty when cancelled or refused.
    static QString runZoneDialog(CItemView *item, const QString &title, const QList<CItemView *> &siblings,
                                 const QString &takenText);

    // Parent of the edit dialogs and their message boxes.
    static QWidget *window();
    // An information box titled "提示".
    static void informText(const QString &text);
};

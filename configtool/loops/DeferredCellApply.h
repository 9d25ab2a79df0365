#pragma once

#include <QAbstractItemDelegate>
#include <QMetaObject>

// A pick in a cell that may ask the engineer first: the question runs a loop
// of its own, in which the editor that committed would be closed and freed
// under its own signal.  So the editor commits and closes first, and the pick
// is applied from the event loop, with nothing of the editor left in use.
// takePick runs once the commit has stored the pick in the delegate and
// returns what applies it later.
template<typename TakePick>
void commitCloseThenApply(QAbstractItemDelegate *delegate, QWidget *editor, TakePick takePick)
{
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor);
    QMetaObject::invokeMethod(delegate, takePick(), Qt::QueuedConnection);
}

/*
 * Sets up a list of fixed, singly selectable icon tiles on a plain grey background.
 */
#include "QListWidgetEx.h"

QListWidgetEx::QListWidgetEx(QWidget *parent)
    : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMovement(QListView::Static);
    setStyleSheet(QStringLiteral("background-color: rgb(224, 221, 220);"));
}

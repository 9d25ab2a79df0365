/*
 * Only passes the parent on; colours and margin have defaults.
 */
#include "ChartXYGrid.h"

ChartXYGrid::ChartXYGrid(QObject *parent) : QObject(parent)
{
}

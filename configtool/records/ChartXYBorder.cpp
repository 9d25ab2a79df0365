/*
 * Only passes the parent on; the class itself holds the defaults.
 */
#include "ChartXYBorder.h"

ChartXYBorder::ChartXYBorder(QObject *parent) : QObject(parent)
{
}

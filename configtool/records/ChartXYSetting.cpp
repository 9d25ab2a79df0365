/*
 * Creates the three parts as children, so QObject deletes them together with the settings.
 */
#include "ChartXYSetting.h"

#include "ChartXYBorder.h"
#include "ChartXYGrid.h"
#include "ChartXYScale.h"

ChartXYSetting::ChartXYSetting(QObject *parent)
    : QObject(parent),
      m_border(new ChartXYBorder(this)),
      m_grid(new ChartXYGrid(this)),
      m_scale(new ChartXYScale(this))
{
}

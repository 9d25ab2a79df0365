#pragma once

class CManager;
class QTableView;

// The increase and decrease commands of the bus control and fire display
// tables: numbers the selected cells of the current column one after another
// from the current cell's number, keeping its digit count, and hands each
// cell to the manager on its own.
class CPanelFill
{
public:
    enum Mode { Increase = 0, Decrease = 1 };

    static void fill(QTableView *view, CManager *manager, int mode);
};

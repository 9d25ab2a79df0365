#pragma once

#include <QListWidget>

// The tile grid of QComboBoxEx's popup: icon mode, one tile selected at a
// time, tiles fixed in place.
class QListWidgetEx : public QListWidget
{
    Q_OBJECT

public:
    explicit QListWidgetEx(QWidget *parent = nullptr);
};

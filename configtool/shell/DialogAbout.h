#pragma once

#include <QDialog>

// The about box of the tool: its picture, title, release date and version.
class DialogAbout : public QDialog
{
    Q_OBJECT

public:
    explicit DialogAbout(QWidget *parent = nullptr);

    static QString aboutText();
};

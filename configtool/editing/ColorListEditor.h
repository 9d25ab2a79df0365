#pragma once

#include <QColor>
#include <QComboBox>

// A combo box of the named colours, each with its swatch; its value for an
// item editor factory is the colour.
class ColorListEditor : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor USER true)

public:
    explicit ColorListEditor(QWidget *parent = nullptr);

    QColor color() const;
    // Makes the entry of exactly this colour current; none when no named
    // colour has it.
    void setColor(const QColor &color);
    void populateList();
};

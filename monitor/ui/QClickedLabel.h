#pragma once

#include <QLabel>

// A label that reports a press as a click and lets the press travel on to
// its parent.
class QClickedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit QClickedLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    QClickedLabel(const QString &text, QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

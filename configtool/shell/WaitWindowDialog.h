#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;

// A frameless window asking the user to wait, with an animated picture.
class WaitWindowDialog : public QDialog
{
    Q_OBJECT

public:
    explicit WaitWindowDialog(QWidget *parent = nullptr);

    int frame() const { return m_nFrame; }
    QString picturePath() const;

public slots:
    void updateLabel();

private:
    void showFrame();

    QLabel *m_pPicture;
    QTimer m_timer;
    int m_nFrame = 1;
};

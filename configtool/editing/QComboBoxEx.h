#pragma once

#include <QComboBox>

class QListWidgetEx;
class QToolButton;

// A combo box whose drop-down is a large grid of tiles in the middle of the
// screen with "确定" and "关闭" under it, for long lists of choices.  Tiles
// are one-line (text) or two-line (text over the tool-tip text).
class QComboBoxEx : public QComboBox
{
    Q_OBJECT

public:
    explicit QComboBoxEx(QWidget *parent = nullptr);

    void setItemMode(bool twoLine);
    void showPopup() override;

    QListWidgetEx *list() const { return m_pList; }
    QWidget *popupFrame() const;
    int tileWidth() const { return m_nTileWidth; }
    int columns() const { return m_nColumns; }
    // Identifier of the running drag scroll; -1 when none runs.
    int scrollTimerId() const { return m_nScrollTimer; }

public slots:
    void slotBtnOK();
    void slotBtnClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void startScroll(bool up);
    void stopScroll();

    QListWidgetEx *m_pList;
    QToolButton *m_pBtnOK;
    QToolButton *m_pBtnClose;
    int m_nTileWidth = 140;
    int m_nColumns = 5;
    QPoint m_pressPoint;
    int m_nScrollTimer = -1;
    int m_nTicks = 0;
    bool m_bScrollUp = false;
    bool m_bPressed = false;
};

#pragma once

#include <QFrame>
#include <QMap>

class CIntervalPushButton;
class QHBoxLayout;
class QPushButton;
class QTabEventWidget;

// The button block at the right of the operator strip: one button per event
// category of the catalogue, in its size (wider for a longer translation),
// each showing its events in the event widget; the link buttons "通讯" and
// "远程"; below, the operator buttons and the system menu's.  The strip
// wires the link and operator buttons.
class CTopPanelButtons : public QFrame
{
    Q_OBJECT

public:
    static constexpr int CommStatus = 17;
    static constexpr int RemoteStatus = 21;

    CTopPanelButtons(QWidget *parent, QTabEventWidget *eventWidget, bool remoteAllowed);

    // The category buttons by category, the link buttons by status code.
    const QMap<int, QPushButton *> &buttons() const { return m_buttons; }
    QPushButton *silenceButton() const { return m_silence; }
    QPushButton *resetButton() const { return m_reset; }
    CIntervalPushButton *menuButton() const { return m_menu; }
    // The remote button's colour while remote control is allowed.
    static QString remoteStyle(bool allowed);

private:
    QSize addCategoryButtons(QTabEventWidget *eventWidget, QHBoxLayout *row);
    QPushButton *addStatusButton(const QString &text, int code, const QSize &size);

    QMap<int, QPushButton *> m_buttons;
    QPushButton *m_silence = nullptr;
    QPushButton *m_reset = nullptr;
    CIntervalPushButton *m_menu = nullptr;
};

#include "CTopPanelButtons.h"

#include "CEventConfig.h"
#include "CEventWords.h"
#include "CIntervalPushButton.h"
#include "CSysConfig.h"
#include "QTabEventWidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
constexpr int EnglishButtonWidth = 110;
constexpr int MenuIntervalMs = 500;

bool englishButtons()
{
    return CSysConfig::instance().m_bEnglishUi;
}

// The catalogue sizes its buttons for the Chinese names: a longer
// translation widens its button instead of losing letters at both ends.
QSize fittingText(const QPushButton *button, QSize size)
{
    constexpr int FrameAndMargins = 16;
    if (!englishButtons())
        return size;
    size.setWidth(qMax(size.width(), button->fontMetrics().horizontalAdvance(button->text()) + FrameAndMargins));
    return size;
}
} // namespace

// The buttons' texts belong to the strip's translation.
CTopPanelButtons::CTopPanelButtons(QWidget *parent, QTabEventWidget *eventWidget, bool remoteAllowed)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    auto *row1 = new QHBoxLayout;
    auto *row2 = new QHBoxLayout;
    row1->setContentsMargins(0, 0, 0, 0);
    row2->setContentsMargins(0, 0, 0, 0);
    rows->addLayout(row1);
    rows->addLayout(row2);

    row1->addSpacerItem(new QSpacerItem(2000, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QSize size = addCategoryButtons(eventWidget, row1);
    // Uncoloured while no controller's link state is known.
    QPushButton *comm = addStatusButton(QCoreApplication::translate("QTopWidget", "通讯"), CommStatus, size);
    row1->addWidget(comm, 1, Qt::AlignRight);
    QPushButton *remote = addStatusButton(QCoreApplication::translate("QTopWidget", "远程"), RemoteStatus, size);
    remote->setStyleSheet(remoteStyle(remoteAllowed));
    row1->addWidget(remote, 1, Qt::AlignRight);
    if (englishButtons()) {
        remote->hide();
        size.setWidth(EnglishButtonWidth);
    }

    row2->addSpacerItem(new QSpacerItem(2000, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_silence = new QPushButton(QCoreApplication::translate("QTopWidget", "消音"), this);
    m_reset = new QPushButton(QCoreApplication::translate("QTopWidget", "复位"), this);
    m_menu = new CIntervalPushButton(QCoreApplication::translate("QTopWidget", "系统操作"), this);
    m_menu->setInterval(MenuIntervalMs);
    m_menu->setToolTip(QCoreApplication::translate("QTopWidget", "系统操作"));
    m_silence->setFixedSize(size);
    m_reset->setFixedSize(size);
    m_menu->setFixedSize(125, size.height());
    for (QPushButton *button : {m_silence, m_reset, static_cast<QPushButton *>(m_menu)})
        row2->addWidget(button, 1, Qt::AlignRight);
}

// The size of the last category button, which the link and operator
// buttons take.  Without any category button they keep the default size;
// so does a category that names no size: a button of no height would leave
// the operator nothing to press.
QSize CTopPanelButtons::addCategoryButtons(QTabEventWidget *eventWidget, QHBoxLayout *row)
{
    const QSize defaultSize(80, 30);
    QSize size = defaultSize;
    for (const EventTypeInfo &type : CSysConfig::instance().eventConfig().m_mapDeviceEvents) {
        if (type.m_nEventCode != type.m_nCategoryCode)
            continue;
        auto *button = new QPushButton(CEventWords::shown(type.m_strName), this);
        button->setObjectName(type.m_strName);
        button->setProperty("eventType", type.m_nCategoryCode);
        const QSize named(type.m_nWidth, type.m_nHeight);
        size = named.isEmpty() ? defaultSize : named;
        button->setFixedSize(fittingText(button, size));
        if (eventWidget)
            connect(button, &QPushButton::clicked, eventWidget, &QTabEventWidget::OnDeviceButton);
        m_buttons.insert(type.m_nCategoryCode, button);
        row->addWidget(button);
    }
    return size;
}

QPushButton *CTopPanelButtons::addStatusButton(const QString &text, int code, const QSize &size)
{
    auto *button = new QPushButton(text, this);
    button->setFixedSize(fittingText(button, size));
    m_buttons.insert(code, button);
    return button;
}

QString CTopPanelButtons::remoteStyle(bool allowed)
{
    return allowed ? CSysConfig::colorToStyleSheet(QColor(0, 255, 0), true) : QString();
}

/*
 * Shows a modal, frameless window whose picture steps through numbered PNG files under the
 * application folder. The constructor shows the first picture itself, so nothing is blank before
 * the first tick, and a repeating timer then changes the frame for as long as the dialog object
 * lives.
 */
#include "WaitWindowDialog.h"

#include "CConfig.h"

#include <QLabel>
#include <QPixmap>

namespace {
constexpr int FrameCount = 12;
constexpr int FrameMs = 50;
}

WaitWindowDialog::WaitWindowDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("WaitWindowDialog"));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(400, 300);
    m_pPicture = new QLabel(this);
    m_pPicture->setObjectName(QStringLiteral("label_Pic"));
    m_pPicture->setGeometry(100, 60, 201, 111);
    auto *label = new QLabel(tr("          加载中!请稍后...."), this);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(20, 200, 351, 51);
    label->setStyleSheet(QStringLiteral("background-color: rgb(0, 0, 0);\nfont: 15pt;\ncolor: rgb(255, 255, 255);\n"
                                        "align:center"));
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    setWindowState(Qt::WindowActive);
    showFrame();
    connect(&m_timer, &QTimer::timeout, this, &WaitWindowDialog::updateLabel);
    m_timer.start(FrameMs);
}

QString WaitWindowDialog::picturePath() const
{
    return CConfig::instance()->applicationFolder() + QStringLiteral("/ShowWait/") + QString::number(m_nFrame)
        + QStringLiteral(".png");
}

void WaitWindowDialog::showFrame()
{
    m_pPicture->setPixmap(QPixmap(picturePath()));
}

void WaitWindowDialog::updateLabel()
{
    // The remainder is taken before 1 is added, so the number stays within 1 to 12: 11 gives 12,
    // and 12 gives 0 + 1 = 1.
    m_nFrame = m_nFrame % FrameCount + 1;
    showFrame();
}

/*
 * Asks in a small fixed-size dialog whether remote connections are allowed and reports the choice
 * without applying it. ask() opens the dialog with the present setting, waits for it to close and
 * turns the outcome into a number for the caller to act on.
 */
#include "QDialogRemote.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>

QDialogRemote::QDialogRemote(bool allowed, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("远程连接设置"));
    setFixedSize(250, 130);

    auto *group = new QGroupBox(tr("远程连接"), this);
    auto *groupLayout = new QGridLayout(group);
    m_pAllowBox = new QCheckBox(tr("允许连接"), group);
    m_pAllowBox->setChecked(allowed);
    groupLayout->addWidget(m_pAllowBox, 0, 0, Qt::AlignCenter);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *set = new QPushButton(tr("设置"), this);
    auto *close = new QPushButton(tr("关闭"), this);
    for (QPushButton *button : {set, close})
        button->setFixedSize(70, 30);
    // Connected to pressed rather than clicked, so the dialog closes as the button goes down and
    // moving off it cannot cancel.
    connect(set, &QPushButton::pressed, this, &QDialog::accept);
    connect(close, &QPushButton::pressed, this, &QDialog::reject);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(10);
    layout->addWidget(group, 0, 0, 1, 2);
    layout->addWidget(line, 1, 0, 1, 2);
    layout->addWidget(set, 2, 0, Qt::AlignCenter);
    layout->addWidget(close, 2, 1, Qt::AlignCenter);
}

bool QDialogRemote::isAllowed() const
{
    return m_pAllowBox->isChecked();
}

// Returns 1 for allowed, 0 for not allowed and -1 when the dialog was dismissed. Callers must test
// for -1 before using the result as a yes or no, since it would count as true.
int QDialogRemote::ask(bool allowed)
{
    QDialogRemote dialog(allowed);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return dialog.isAllowed() ? 1 : 0;
}

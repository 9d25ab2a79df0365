/*
 * Lays out the about box by fixed positions, without a layout; the text comes from a static
 * method, so it can be read without building the dialog.
 */
#include "DialogAbout.h"

#include <QLabel>
#include <QToolButton>

DialogAbout::DialogAbout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogAbout"));
    setWindowTitle(QStringLiteral("Dialog"));
    setWindowFilePath(tr("关于"));
    resize(445, 279);
    auto *picture = new QToolButton(this);
    picture->setObjectName(QStringLiteral("toolButton"));
    picture->move(10, 0);
    picture->setText(QStringLiteral("..."));
    picture->setIcon(QIcon(QStringLiteral(":/ico/Ico/Config.png")));
    picture->setIconSize(QSize(320, 320));
    auto *label = new QLabel(aboutText(), this);
    label->setObjectName(QStringLiteral("label"));
    // Only the position is set; Qt sizes the label to its text and font when it is first shown.
    label->move(20, 250);
    QFont font = label->font();
    font.setPointSize(15);
    font.setWeight(75);
    label->setFont(font);
}

QString DialogAbout::aboutText()
{
    return tr("NZynCfg 火灾报警控制器配置工具  2026-12-13  V1.0");
}

#include "ElementEditorParts.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace ElementEditorParts {

QFont pointFont(int size)
{
    QFont font;
    font.setPointSize(size);
    return font;
}

QWidget *row(QWidget *parent, const char *name, const QList<QWidget *> &widgets)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(widget);
    for (QWidget *child : widgets) {
        child->setParent(widget);
        layout->addWidget(child);
    }
    return widget;
}

void styleTitle(QLabel *title)
{
    title->setStyleSheet(QStringLiteral("background-color: rgba(44, 181, 255, 180);"));
    title->setFrameShape(QFrame::NoFrame);
    title->setAlignment(Qt::AlignCenter);
}

void styleFrame(QFrame *frame)
{
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setStyleSheet(QStringLiteral("QFrame#%1{background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:0, "
                                        "y2:1, stop:0 rgba(230, 238, 255, 255), stop:1 rgba(240, 240, 240, 255));"
                                        "border: 1px solid rgb(148, 148, 148);}")
                             .arg(frame->objectName()));
}

void styleOkButton(QPushButton *button)
{
    button->setStyleSheet(QStringLiteral(
        "border:2px groove gray;\nbackground-color: rgb(200, 230,200);\nborder-radius:10px;\npadding:2px 4px;\n"));
}

void styleCancelButton(QPushButton *button)
{
    button->setStyleSheet(QStringLiteral(
        "border:2px groove gray;\nbackground-color: rgb(200, 200,200);\nborder-radius:10px;\npadding:2px 4px;\n"));
}

void selectTwoDigits(QComboBox *box, const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    box->setCurrentIndex(box->findText(QString::asprintf("%02d", ok ? value : 0), Qt::MatchExactly));
}

QStringList twoDigitItems(int last)
{
    QStringList items;
    for (int i = 0; i <= last; ++i)
        items << QString::asprintf("%02d", i);
    return items;
}

QComboBox *twoDigitBox(const char *name, int last)
{
    auto *box = new QComboBox;
    box->setObjectName(QLatin1String(name));
    box->setFont(QFont(QStringLiteral("Arial"), 12));
    box->addItems(twoDigitItems(last));
    return box;
}

} // namespace ElementEditorParts

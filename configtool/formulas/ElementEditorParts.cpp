/*
 * Creates, names and styles the widgets that several formula editors have in common. The functions
 * keep no state: they return what they build or hand it back through reference parameters, and
 * parent widgets own the results. Object names matter here, because styleFrame writes the frame's
 * name into its style sheet and editors that connect slots by name look for the names given here.
 */
#include "ElementEditorParts.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ElementEditorParts {

// Sets the size alone, so the family stays the application's default.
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
        // The row owns its children from here on, so callers can pass widgets made without a
        // parent.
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
    // The frame's name has to be set before this call, since it is copied into the selector. The
    // selector keeps the gradient and border off child widgets that are also QFrames, labels among
    // them.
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

void addSettingFrame(QWidget *panel, int width, int height, QFrame *&frame, QLabel *&title)
{
    frame = new QFrame(panel);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setGeometry(0, 0, width, height);
    styleFrame(frame);
    // Translated in the panel's own context, as if the panel had built it.
    title = named(new QLabel(panel->metaObject()->tr("设置", nullptr), panel), "labTitle", 14);
    // A sibling of the frame and created after it, so the bar is stacked on top of it.
    title->setGeometry(0, 0, width, 31);
    styleTitle(title);
}

void addSettingButtons(QWidget *panel, QPushButton *&ok, QPushButton *&cancel)
{
    // Placed directly on the panel: call this after addSettingFrame, or the frame would cover the
    // buttons. They reach x = 260 and y = 180, which the panel must be large enough to show.
    ok = named(new QPushButton(panel->metaObject()->tr("确  定", nullptr), panel), "pButton_ok");
    styleOkButton(ok);
    ok->setGeometry(40, 140, 100, 40);
    cancel = named(new QPushButton(panel->metaObject()->tr("取  消", nullptr), panel), "pButton_cancel");
    styleCancelButton(cancel);
    cancel->setGeometry(160, 140, 100, 40);
}

void addRowColumn(QWidget *editor, const QRect &place, QWidget *&column, QVBoxLayout *&layout)
{
    column = new QWidget(editor);
    column->setObjectName(QStringLiteral("verticalLayoutWidget_2"));
    column->setGeometry(place);
    layout = new QVBoxLayout(column);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
}

QWidget *addErrorAndButtons(QWidget *column, QLabel *&error, QPushButton *&ok, QPushButton *&cancel)
{
    // The texts are translated in the context of the editor's class, so the column must already
    // have the editor as its parent.
    QWidget *editor = column->parentWidget();
    auto *widget = new QWidget(column);
    widget->setObjectName(QStringLiteral("widget_button"));
    auto *buttons = new QGridLayout(widget);
    error = named(new QLabel, "label_err");
    ok = named(new QPushButton(editor->metaObject()->tr("确  定", nullptr)), "pButton_ok");
    styleOkButton(ok);
    cancel = named(new QPushButton(editor->metaObject()->tr("取  消", nullptr)), "pButton_cancel");
    styleCancelButton(cancel);
    // The error line spans both button columns. Adding to the layout also gives the three widgets
    // their parent.
    buttons->addWidget(error, 0, 0, 1, 2);
    buttons->addWidget(ok, 1, 0);
    buttons->addWidget(cancel, 1, 1);
    return widget;
}

void selectTwoDigits(QComboBox *box, const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // "7" selects "07" and "abc" selects "00"; "12" in a list that ends at "07" finds nothing and
    // leaves index -1.
    box->setCurrentIndex(box->findText(QString::asprintf("%02d", ok ? value : 0), Qt::MatchExactly));
}

QStringList twoDigitItems(int last)
{
    QStringList items;
    // The last number is included, so 3 gives "00" to "03" and an item's index equals its number.
    // A negative last gives an empty list. Two digits are a minimum width: 100 would appear as
    // "100".
    for (int i = 0; i <= last; ++i)
        items << QString::asprintf("%02d", i);
    return items;
}

QComboBox *twoDigitBox(const char *name, int last)
{
    // Has no parent; the caller's layout or row takes it over.
    auto *box = new QComboBox;
    box->setObjectName(QLatin1String(name));
    box->setFont(QFont(QStringLiteral("Arial"), 12));
    box->addItems(twoDigitItems(last));
    return box;
}

} // namespace ElementEditorParts

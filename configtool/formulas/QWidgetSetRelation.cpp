#include "QWidgetSetRelation.h"

#include "ElementEditorParts.h"
#include "FormulaResources.h"

#include <QCheckBox>
#include <QFrame>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Height with all three optional rows shown; adjustHeight() takes RowHeight off for each hidden
// one.
constexpr int FullHeight = 281;
constexpr int RowHeight = 60;
constexpr int TitleHeight = 31;

} // namespace

using namespace ElementEditorParts;

QWidgetSetRelation::QWidgetSetRelation(QWidget *parent)
    : QWidget(parent),
      ui(new QWidgetSetRelationForm)
{
    initFormulaResources();
    buildForm();
    // Needs the row widgets from buildForm(). After these three calls only the title and the
    // button row are left, at a height of 281 - 3 * 60 = 101.
    setRowVisible(RelationRow::Lifetime, false);
    setRowVisible(RelationRow::Level, false);
    setRowVisible(RelationRow::Restore, false);
    // Limits typing only. Text set by code is not checked, so the minus and plus slots keep their
    // own bounds.
    ui->lineEdit_num->setValidator(new QIntValidator(0, 999, ui->lineEdit_num));
}

QWidgetSetRelation::~QWidgetSetRelation()
{
    delete ui;
}

void QWidgetSetRelation::buildForm()
{
    setObjectName(QStringLiteral("QWidgetSetRelation"));
    setWindowTitle(QStringLiteral("Form"));
    resize(381, FullHeight);
    QWidgetSetRelationForm &f = *ui;
    f.frame_clone = new QFrame(this);
    f.frame_clone->setObjectName(QStringLiteral("frame_clone"));
    f.frame_clone->setGeometry(0, 0, 381, FullHeight);
    f.frame_clone->setStyleSheet(QStringLiteral(
        "QFrame#frame_clone{background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
        "stop:0 rgba(230, 238, 255, 255), stop:1 rgba(240, 240, 240, 255));"
        "border: 1px solid rgb(148, 148, 148);}"));
    f.labSetTitle = named(new QLabel(this), "labSetTitle", 14);
    f.labSetTitle->setGeometry(0, 0, 381, TitleHeight);
    f.labSetTitle->setStyleSheet(QStringLiteral("background-color: rgba(44, 181, 255, 180);"));
    f.labSetTitle->setFrameShape(QFrame::NoFrame);
    f.labSetTitle->setAlignment(Qt::AlignCenter);
    f.verticalLayoutWidget = new QWidget(this);
    f.verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
    f.verticalLayoutWidget->setGeometry(0, 30, 381, FullHeight - 30);
    f.verticalLayout = new QVBoxLayout(f.verticalLayoutWidget);
    f.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    f.verticalLayout->setContentsMargins(0, 0, 0, 0);

    f.label_2 = named(new QLabel(tr("联动等级:")), "label_2");
    f.label_2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f.radioButton_l1 = named(new QRadioButton(QStringLiteral("I")), "radioButton_l1");
    f.radioButton_l2 = named(new QRadioButton(QStringLiteral("II")), "radioButton_l2");
    f.widget_level = row(f.verticalLayoutWidget, "widget_level", {f.label_2, f.radioButton_l1, f.radioButton_l2});

    f.checkBox_restore = named(new QCheckBox(tr("可自动恢复")), "checkBox_restore", 14);
    f.checkBox_restore->setIcon(QIcon(QStringLiteral(":/ico/Ico/arrow_refresh.png")));
    f.checkBox_restore->setIconSize(QSize(32, 32));
    f.checkBox_restore->setStyleSheet(QStringLiteral("border: 1px solid gray;\nborder-radius:5px;\npadding-left:10px;"));
    f.widget_restore = row(f.verticalLayoutWidget, "widget_restore", {f.checkBox_restore});

    f.label = named(new QLabel(tr("可联动次数:")), "label");
    f.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f.pushButton_minus = named(new QPushButton(QStringLiteral("-")), "pushButton_minus");
    f.lineEdit_num = named(new QLineEdit(QStringLiteral("1")), "lineEdit_num");
    f.lineEdit_num->setAlignment(Qt::AlignCenter);
    f.pushButton_plus = named(new QPushButton(QStringLiteral("+")), "pushButton_plus");
    f.checkBox = named(new QCheckBox(tr("无限制")), "checkBox");
    f.widget_lifetime = row(f.verticalLayoutWidget, "widget_lifetime",
                            {f.label, f.pushButton_minus, f.lineEdit_num, f.pushButton_plus, f.checkBox});

    f.pButton_Cancel = named(new QPushButton(tr("取  消")), "pButton_Cancel");
    f.pButton_Cancel->setStyleSheet(QStringLiteral(
        "border:2px groove gray;\nbackground-color: rgb(200, 200,200);\nborder-radius:10px;\npadding:2px 4px;\n"));
    f.pButton_Ok = named(new QPushButton(tr("确  定")), "pButton_Ok");
    f.pButton_Ok->setStyleSheet(QStringLiteral(
        "border:2px groove gray;\nbackground-color: rgb(200, 230,200);\nborder-radius:10px;\npadding:2px 4px;\n"));
    f.widget_btn = row(f.verticalLayoutWidget, "widget_btn", {f.pButton_Cancel, f.pButton_Ok});

    // Sets the order from top to bottom. The button row has no RelationRow value, so
    // setRowVisible() cannot hide it.
    for (QWidget *w : {f.widget_level, f.widget_restore, f.widget_lifetime, f.widget_btn})
        f.verticalLayout->addWidget(w);
    // Searches the children of this widget by object name, so it has to follow the assembly of the
    // rows.
    QMetaObject::connectSlotsByName(this);
}

// Lifetime leaves the switch and uses the final return, which gives the function a result on every
// path.
QWidget *QWidgetSetRelation::rowWidget(RelationRow row) const
{
    switch (row) {
    case RelationRow::Level: return ui->widget_level;
    case RelationRow::Restore: return ui->widget_restore;
    case RelationRow::Lifetime: break;
    }
    return ui->widget_lifetime;
}

// Visibility is kept in flags of its own because QWidget::isVisible() is false for a row while the
// panel itself is not shown, and the height is already needed then. Flag and widget must change
// together, before adjustHeight() counts the flags.
void QWidgetSetRelation::setRowVisible(RelationRow row, bool visible)
{
    switch (row) {
    case RelationRow::Level: m_bLevelVisible = visible; break;
    case RelationRow::Restore: m_bRestoreVisible = visible; break;
    case RelationRow::Lifetime: m_bLifetimeVisible = visible; break;
    }
    rowWidget(row)->setVisible(visible);
    adjustHeight();
}

bool QWidgetSetRelation::isRowVisible(RelationRow row) const
{
    switch (row) {
    case RelationRow::Level: return m_bLevelVisible;
    case RelationRow::Restore: return m_bRestoreVisible;
    case RelationRow::Lifetime: break;
    }
    return m_bLifetimeVisible;
}

void QWidgetSetRelation::adjustHeight()
{
    // With two rows hidden the height is 281 - 120 = 161, and the row area below the title gets
    // 161 - 31 = 130.
    const int hidden = int(!m_bLevelVisible) + int(!m_bRestoreVisible) + int(!m_bLifetimeVisible);
    const int height = FullHeight - RowHeight * hidden;
    setFixedHeight(height);
    ui->frame_clone->setFixedHeight(height);
    ui->verticalLayoutWidget->setFixedHeight(height - TitleHeight);
}

// Only 1 selects level I; any other value, 0 included, selects level II.
void QWidgetSetRelation::setRelationType(int level)
{
    if (level == 1)
        ui->radioButton_l1->setChecked(true);
    else
        ui->radioButton_l2->setChecked(true);
}

bool QWidgetSetRelation::relationType() const
{
    return ui->radioButton_l1->isChecked();
}

void QWidgetSetRelation::setOptionChecked(bool checked)
{
    ui->checkBox_restore->setChecked(checked);
}

bool QWidgetSetRelation::isOptionChecked() const
{
    return ui->checkBox_restore->isChecked();
}

// 0 ticks the no-limit box and puts 1 in the field, so a usable number is there when the tick is
// removed. A negative count also shows 1 but stays limited; 5 shows 5.
void QWidgetSetRelation::setCount(int count)
{
    ui->checkBox->setChecked(count == 0);
    ui->lineEdit_num->setText(count < 1 ? QStringLiteral("1") : QString::number(count));
    // setChecked() does not emit clicked(), so the slot is called directly to bring the field and
    // its buttons in line with the tick.
    on_checkBox_clicked();
}

// The tick outranks the field, whose number is kept but ignored while there is no limit.
int QWidgetSetRelation::count() const
{
    if (ui->checkBox->isChecked())
        return 0;
    return ui->lineEdit_num->text().toInt();
}

void QWidgetSetRelation::on_checkBox_clicked()
{
    const bool limited = !ui->checkBox->isChecked();
    ui->pushButton_minus->setEnabled(limited);
    ui->pushButton_plus->setEnabled(limited);
    ui->lineEdit_num->setEnabled(limited);
}

// Stops at 1: 3 becomes 2, while 1 stays 1. An empty field reads as 0 and becomes 1.
void QWidgetSetRelation::on_pushButton_minus_clicked()
{
    const int value = ui->lineEdit_num->text().toInt();
    ui->lineEdit_num->setText(value < 2 ? QStringLiteral("1") : QString::number(value - 1));
}

// Stops at 999: 998 becomes 999, and 999 stays. An empty field becomes 1.
void QWidgetSetRelation::on_pushButton_plus_clicked()
{
    const int value = ui->lineEdit_num->text().toInt();
    ui->lineEdit_num->setText(value > 998 ? QStringLiteral("999") : QString::number(value + 1));
}

void QWidgetSetRelation::on_pButton_Ok_clicked()
{
    // Emitted before hiding; a directly connected receiver can read the getters at this point.
    emit sendOk(true);
    hide();
}

// Only hides, without a signal. The edited values remain in the widgets until the setters are
// called again.
void QWidgetSetRelation::on_pButton_Cancel_clicked()
{
    hide();
}

// Stores how far the cursor is from the panel's position, so the panel does not jump when dragged.
// Pressed at (500, 300) with the panel at (420, 260), the offset is (80, 40); moving the cursor to
// (510, 320) then puts the panel at (430, 280).
void QWidgetSetRelation::mousePressEvent(QMouseEvent *event)
{
    m_nOffsetX = event->globalPos().x() - pos().x();
    m_nOffsetY = event->globalPos().y() - pos().y();
    m_bDragging = true;
    event->accept();
}

void QWidgetSetRelation::mouseMoveEvent(QMouseEvent *event)
{
    // Without a press on the panel first, the offsets would be stale or unset.
    if (m_bDragging)
        move(event->globalPos().x() - m_nOffsetX, event->globalPos().y() - m_nOffsetY);
    event->accept();
}

void QWidgetSetRelation::mouseReleaseEvent(QMouseEvent *event)
{
    m_bDragging = false;
    event->accept();
}

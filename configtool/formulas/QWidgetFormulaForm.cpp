/*
 * Builds the formula editor window's widgets in code: a title bar with the formula types, the list
 * page, the button rows, the text fields, the browse bar and the loading frame. setupUi runs from
 * top to bottom, creating a parent before its children and storing the widgets in the public
 * pointers of the class. Two helpers give the tool buttons and the type buttons a common look. The
 * order of creation also decides the stacking, as later siblings lie above earlier ones.
 */
#include "QWidgetFormulaForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Looks texts up under the QWidgetFormula context, so they share the translations of the window
// class. A text without a translation is returned as it stands.
QString tr(const char *text)
{
    return QCoreApplication::translate("QWidgetFormula", text);
}

const char *const greenButton = "QToolButton{border:1px solid rgb(250,250,250);border-radius:5px;"
                                "background-color:rgb(217,255,181);}";

} // namespace

// Adds one button at the end of a row, so the order of the calls is the order from left to right.
// The name has to match the slot: btn_new belongs to on_btn_new_clicked when slots are connected
// by name.
QToolButton *QWidgetFormulaForm::addToolButton(QWidget *row, QHBoxLayout *layout, const char *name,
                                               const char *text, const char *icon, int width)
{
    auto *button = new QToolButton(row);
    button->setObjectName(QLatin1String(name));
    button->setText(tr(text));
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setFixedWidth(width);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QFont font = button->font();
    font.setPointSize(9);
    button->setFont(font);
    button->setStyleSheet(QLatin1String(greenButton));
    layout->addWidget(button);
    return button;
}

// widget_type must exist before the first call, as it is the parent. Radio buttons with the same
// parent exclude one another, so one type is checked at a time without a button group.
QRadioButton *QWidgetFormulaForm::addTypeButton(QHBoxLayout *layout, const char *name, const char *text,
                                                const char *background)
{
    auto *button = new QRadioButton(widget_type);
    button->setObjectName(QLatin1String(name));
    // updateTypeCounts later replaces this text on the alarm, fault, action and mixed buttons by
    // the name and the count on two lines.
    button->setText(tr(text));
    button->setFixedSize(80, 39);
    button->setStyleSheet(QStringLiteral("QRadioButton{background-color:%1;border:1px solid gray;"
                                         "border-radius:5px;padding-left:5px;}")
                              .arg(QLatin1String(background)));
    layout->addWidget(button);
    return button;
}

void QWidgetFormulaForm::setupUi(QWidget *window)
{
    window->setObjectName(QStringLiteral("QWidgetFormula"));
    window->resize(1024, 840);
    window->setWindowTitle(tr("Form"));

    // The title label covers the whole top strip of 1024 by 41. Back and the type row are created
    // after it and therefore lie above it.
    labTitle_4 = new QLabel(tr("联动公式"), window);
    labTitle_4->setObjectName(QStringLiteral("labTitle_4"));
    labTitle_4->setGeometry(0, 0, 1024, 41);
    labTitle_4->setAlignment(Qt::AlignCenter);
    labTitle_4->setStyleSheet(QStringLiteral("font:bold 14pt;color:white;background-color:rgb(99,198,255);"));

    btnBack = new QToolButton(window);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnBack->setText(tr("返回"));
    btnBack->setIcon(QIcon(QStringLiteral(":/ico/Ico/back.png")));
    btnBack->setGeometry(2, 1, 50, 38);
    btnBack->setStyleSheet(QLatin1String(greenButton));

    widget_type = new QWidget(window);
    widget_type->setObjectName(QStringLiteral("widget_type"));
    // Starts at 60, clear of the Back button that ends at 52. Five buttons and the count label of
    // 80 each, with five gaps of 1, need 485 of the 491 pixels.
    widget_type->setGeometry(60, 0, 491, 41);
    auto *typeRow = new QHBoxLayout(widget_type);
    typeRow->setSpacing(1);
    typeRow->setContentsMargins(0, 0, 0, 0);
    radioButton_Alarm = addTypeButton(typeRow, "radioButton_Alarm", "火警", "rgb(217,255,181)");
    radioButton_Fault = addTypeButton(typeRow, "radioButton_Fault", "故障", "rgb(217,255,181)");
    radioButton_Action = addTypeButton(typeRow, "radioButton_Action", "动作", "rgb(217,255,181)");
    radioButton_Mix = addTypeButton(typeRow, "radioButton_Mix", "混合", "rgb(217,255,181)");
    label_AllCount = new QLabel(QStringLiteral("All:1000"), widget_type);
    label_AllCount->setObjectName(QStringLiteral("label_AllCount"));
    label_AllCount->setFixedWidth(80);
    label_AllCount->setAlignment(Qt::AlignCenter);
    typeRow->addWidget(label_AllCount);
    radioButton_Example = addTypeButton(typeRow, "radioButton_Example", "示例", "rgb(255,170,0)");
    typeRow->addStretch();
    // The initial choice, which radioButton_Type_clicked would read as alarm. Checking by code
    // emits no clicked signal, so this does not run that method.
    radioButton_Alarm->setChecked(true);

    verticalLayoutWidget = new QWidget(window);
    verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
    verticalLayoutWidget->move(0, 40);
    auto *body = new QVBoxLayout(verticalLayoutWidget);
    body->setContentsMargins(0, 0, 0, 0);
    stackedWidget = new QStackedWidget(verticalLayoutWidget);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // This page gets index 0, the list page that showListPage returns to. showFormula switches to
    // index 1, so the page added next has to be the one for viewing a formula.
    page = new QWidget(stackedWidget);
    page->setObjectName(QStringLiteral("page"));
    stackedWidget->addWidget(page);
    body->addWidget(stackedWidget);

    // A child of the page and not of the window, so it disappears with the list page.
    widget_oper = new QWidget(page);
    widget_oper->setObjectName(QStringLiteral("widget_oper"));
    auto *oper = new QHBoxLayout(widget_oper);
    oper->setSizeConstraint(QLayout::SetMaximumSize);
    oper->setContentsMargins(5, 2, 5, 2);
    oper->addStretch();
    // setQueryMode shows this button and btn_print when a query is on and hides most of the other
    // list commands.
    btn_all = addToolButton(widget_oper, oper, "btn_all", "全部", ":/ico/Ico/back.png");
    btn_print = addToolButton(widget_oper, oper, "btn_print", "导出", ":/ico/Ico/ok.png");
    btn_query = addToolButton(widget_oper, oper, "btn_query", "查询", ":/ico/Ico/bigSearch.png");
    btn_copy = addToolButton(widget_oper, oper, "btn_copy", "复制", ":/ico/Ico/Zone.png");
    btn_dele = addToolButton(widget_oper, oper, "btn_dele", "删除", ":/ico/Ico/del.png");
    btn_Clear = addToolButton(widget_oper, oper, "btn_Clear", "清除", ":/ico/Ico/facp.png");
    btn_Clear->setIconSize(QSize(32, 16));
    btn_UpLoad_all = addToolButton(widget_oper, oper, "btn_UpLoad_all", "上传", ":/ico/Ico/all.png");
    btn_UpLoad_all->setIconSize(QSize(26, 16));
    btn_DownLoad_all = addToolButton(widget_oper, oper, "btn_DownLoad_all", "下载", ":/ico/Ico/all.png");
    btn_DownLoad_all->setIconSize(QSize(26, 16));
    btn_UpLoad = addToolButton(widget_oper, oper, "btn_UpLoad", "上传", ":/ico/Ico/up.png");
    btn_DownLoad = addToolButton(widget_oper, oper, "btn_DownLoad", "下载", ":/ico/Ico/down.png");
    btn_new = addToolButton(widget_oper, oper, "btn_new", "新建", ":/ico/Ico/add.png");
    // Wider than the default 60 to fit the longer text. showTypeButtons shows it for examples
    // only.
    btn_newExample = addToolButton(widget_oper, oper, "btn_newExample", "由示例新建", ":/ico/Ico/add.png", 81);

    // A child of the window, so it can be shown beside either page; handleElementEdit has to
    // disable it separately from the stack.
    widget_save = new QWidget(window);
    widget_save->setObjectName(QStringLiteral("widget_save"));
    auto *save = new QHBoxLayout(widget_save);
    save->setContentsMargins(5, 2, 5, 2);
    save->addStretch();
    checkBox_isExample = new QCheckBox(tr("示例"), widget_save);
    checkBox_isExample->setObjectName(QStringLiteral("checkBox_isExample"));
    checkBox_isExample->setMinimumWidth(55);
    save->addWidget(checkBox_isExample);
    btn_modify = addToolButton(widget_save, save, "btn_modify", "修改", ":/ico/Ico/add.png");
    btn_cancel = addToolButton(widget_save, save, "btn_cancel", "取消", ":/ico/Ico/closeBtn.png");
    btn_save = addToolButton(widget_save, save, "btn_save", "保存", ":/ico/Ico/ok.png");
    btn_deleItem = addToolButton(widget_save, save, "btn_deleItem", "删除", ":/ico/Ico/del.png");
    btn_editItem = addToolButton(widget_save, save, "btn_editItem", "编辑", ":/ico/Ico/add.png");
    btn_new_2 = addToolButton(widget_save, save, "btn_new_2", "新建", ":/ico/Ico/add.png");

    verticalLayoutWidget_2 = new QWidget(window);
    verticalLayoutWidget_2->setObjectName(QStringLiteral("verticalLayoutWidget_2"));
    auto *texts = new QVBoxLayout(verticalLayoutWidget_2);
    texts->setSpacing(2);
    texts->setContentsMargins(0, 0, 0, 0);
    label_3 = new QLabel(tr("名称"), verticalLayoutWidget_2);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setFixedHeight(20);
    lineEdit_title = new QLineEdit(verticalLayoutWidget_2);
    lineEdit_title->setObjectName(QStringLiteral("lineEdit_title"));
    lineEdit_title->setFixedHeight(30);
    // setMaxLength limits typing, pasting and setText alike, so no title over 50 characters leaves
    // the field.
    lineEdit_title->setMaxLength(50);
    lineEdit_title->setStyleSheet(QStringLiteral("color: rgb(0, 0, 0);"));
    label_2 = new QLabel(tr("注释"), verticalLayoutWidget_2);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setFixedHeight(20);
    lineEdit_desc = new QLineEdit(verticalLayoutWidget_2);
    lineEdit_desc->setObjectName(QStringLiteral("lineEdit_desc"));
    // Still a single-line edit although it is tall: it holds no line breaks, and the alignment
    // below puts the text in the upper left corner.
    lineEdit_desc->setMinimumHeight(100);
    lineEdit_desc->setMaxLength(80);
    lineEdit_desc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLineEdit *edit : {lineEdit_title, lineEdit_desc}) {
        QFont font = edit->font();
        font.setPointSize(10);
        edit->setFont(font);
    }
    texts->addWidget(label_3);
    texts->addWidget(lineEdit_title);
    texts->addWidget(label_2);
    texts->addWidget(lineEdit_desc);

    widget_navi = new QWidget(window);
    widget_navi->setObjectName(QStringLiteral("widget_navi"));
    widget_navi->resize(175, 32);
    btn_prev = new QPushButton(widget_navi);
    btn_prev->setObjectName(QStringLiteral("btn_prev"));
    btn_prev->setFlat(true);
    btn_prev->setIcon(QIcon(QStringLiteral(":/ico/Ico/Arrow1.png")));
    btn_prev->setIconSize(QSize(32, 32));
    btn_prev->setGeometry(0, 0, 55, 32);
    // Shown until showFormula or browseTo writes a position such as 3/12 for index 2 of 12.
    label_navi = new QLabel(QStringLiteral("0/0"), widget_navi);
    label_navi->setObjectName(QStringLiteral("label_navi"));
    label_navi->setAlignment(Qt::AlignCenter);
    label_navi->setGeometry(60, 10, 61, 16);
    btn_next = new QPushButton(widget_navi);
    btn_next->setObjectName(QStringLiteral("btn_next"));
    btn_next->setFlat(true);
    btn_next->setIcon(QIcon(QStringLiteral(":/ico/Ico/Arrow2.png")));
    btn_next->setIconSize(QSize(32, 32));
    btn_next->setGeometry(120, 0, 55, 32);

    // Created last among the window's children here, so it lies above the others while it is
    // visible.
    frame_loading = new QFrame(window);
    frame_loading->setObjectName(QStringLiteral("frame_loading"));
    frame_loading->resize(431, 71);
    // The selector names this one frame. QLabel derives from QFrame, so a plain QFrame rule would
    // also give the label inside a gradient and a border.
    frame_loading->setStyleSheet(QStringLiteral(
        "QFrame#frame_loading{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 rgba(230,238,255,255),"
        "stop:1 rgba(240,240,240,255));border:1px solid rgb(148,148,148);}"));
    label = new QLabel(QStringLiteral("Loading..."), frame_loading);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(3, 20, 421, 31);
    label->setAlignment(Qt::AlignCenter);
    QFont loadingFont = label->font();
    loadingFont.setPointSize(16);
    label->setFont(loadingFont);
}

/*
 * Holds the public pointers to the editor window's widgets and builds those widgets through
 * setupUi. The pointers stay null until that call, which must come before the window's methods use
 * them. The Qt parent tree owns the widgets, and the class has no destructor to delete them.
 */
#pragma once

// The members are pointers, so forward declarations are enough here; a source file that calls into
// a widget includes its header itself.
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The widgets of the formula editor window, built in code with the object
// names the window's slots are connected by.
class QWidgetFormulaForm
{
public:
    // The widgets become children of window and are deleted with it. A second call would overwrite
    // the pointers and build a second set beside the first.
    void setupUi(QWidget *window);

    QLabel *labTitle_4 = nullptr;
    QToolButton *btnBack = nullptr;
    QWidget *widget_type = nullptr;
    QRadioButton *radioButton_Alarm = nullptr;
    QRadioButton *radioButton_Fault = nullptr;
    QRadioButton *radioButton_Action = nullptr;
    QRadioButton *radioButton_Mix = nullptr;
    QLabel *label_AllCount = nullptr;
    QRadioButton *radioButton_Example = nullptr;
    QWidget *verticalLayoutWidget = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *page = nullptr;
    QWidget *widget_oper = nullptr;
    QToolButton *btn_all = nullptr;
    QToolButton *btn_print = nullptr;
    QToolButton *btn_query = nullptr;
    QToolButton *btn_copy = nullptr;
    QToolButton *btn_dele = nullptr;
    QToolButton *btn_Clear = nullptr;
    QToolButton *btn_UpLoad_all = nullptr;
    QToolButton *btn_DownLoad_all = nullptr;
    QToolButton *btn_UpLoad = nullptr;
    QToolButton *btn_DownLoad = nullptr;
    QToolButton *btn_new = nullptr;
    QToolButton *btn_newExample = nullptr;
    QWidget *widget_save = nullptr;
    QCheckBox *checkBox_isExample = nullptr;
    QToolButton *btn_modify = nullptr;
    QToolButton *btn_cancel = nullptr;
    QToolButton *btn_save = nullptr;
    QToolButton *btn_deleItem = nullptr;
    QToolButton *btn_editItem = nullptr;
    QToolButton *btn_new_2 = nullptr;
    QWidget *verticalLayoutWidget_2 = nullptr;
    QLabel *label_3 = nullptr;
    QLineEdit *lineEdit_title = nullptr;
    QLabel *label_2 = nullptr;
    QLineEdit *lineEdit_desc = nullptr;
    QWidget *widget_navi = nullptr;
    QPushButton *btn_prev = nullptr;
    QLabel *label_navi = nullptr;
    QPushButton *btn_next = nullptr;
    QFrame *frame_loading = nullptr;
    QLabel *label = nullptr;

private:
    // The width is in pixels and stays at 60 except for btn_newExample, which passes 81.
    QToolButton *addToolButton(QWidget *row, QHBoxLayout *layout, const char *name, const char *text,
                               const char *icon, int width = 60);
    // Takes no parent, since the buttons go into widget_type.
    QRadioButton *addTypeButton(QHBoxLayout *layout, const char *name, const char *text, const char *background);
};

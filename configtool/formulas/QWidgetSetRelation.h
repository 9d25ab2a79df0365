#pragma once

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// The optional rows of the relation editor.
enum class RelationRow { Level, Restore, Lifetime };

// The widgets of the relation editor.
struct QWidgetSetRelationForm
{
    QFrame *frame_clone = nullptr;
    QLabel *labSetTitle = nullptr;
    QWidget *verticalLayoutWidget = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *widget_level = nullptr;
    QLabel *label_2 = nullptr;
    QRadioButton *radioButton_l1 = nullptr;
    QRadioButton *radioButton_l2 = nullptr;
    QWidget *widget_restore = nullptr;
    QCheckBox *checkBox_restore = nullptr;
    QWidget *widget_lifetime = nullptr;
    QLabel *label = nullptr;
    QPushButton *pushButton_minus = nullptr;
    QLineEdit *lineEdit_num = nullptr;
    QPushButton *pushButton_plus = nullptr;
    QCheckBox *checkBox = nullptr;
    QWidget *widget_btn = nullptr;
    QPushButton *pButton_Cancel = nullptr;
    QPushButton *pButton_Ok = nullptr;
};

// A small panel over the formula canvas that edits the formula-wide settings
// shown by the relation item: linkage level, auto-restore and how many times
// a stepped formula may act.  It can be dragged by any mouse button.
class QWidgetSetRelation : public QWidget
{
    Q_OBJECT

public:
    explicit QWidgetSetRelation(QWidget *parent = nullptr);
    ~QWidgetSetRelation() override;

    void setRowVisible(RelationRow row, bool visible);
    bool isRowVisible(RelationRow row) const;
    void adjustHeight();
    void setRelationType(int level);
    bool relationType() const;
    void setOptionChecked(bool checked);
    bool isOptionChecked() const;
    // 0 means no limit.
    void setCount(int count);
    int count() const;

    QWidgetSetRelationForm *ui;

signals:
    void sendOk(bool ok);

public slots:
    void on_checkBox_clicked();
    void on_pushButton_minus_clicked();
    void on_pushButton_plus_clicked();
    void on_pButton_Ok_clicked();
    void on_pButton_Cancel_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildForm();
    QWidget *rowWidget(RelationRow row) const;

    bool m_bLevelVisible = true;
    bool m_bRestoreVisible = true;
    bool m_bLifetimeVisible = true;
    int m_nOffsetX = 0;
    int m_nOffsetY = 0;
    bool m_bDragging = false;
};

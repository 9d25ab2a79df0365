#pragma once

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

// The widgets of the auto-restore panel.
struct QWidgetSetCanRestoreForm
{
    QFrame *frame = nullptr;
    QLabel *labTitle = nullptr;
    QCheckBox *checkBox = nullptr;
    QPushButton *pButton_ok = nullptr;
    QPushButton *pButton_cancel = nullptr;
};

// A check box "可自动恢复" with OK and Cancel; the caller reads canRestore()
// after sendOk(true).  It writes nothing itself.
class QWidgetSetCanRestore : public QWidget
{
    Q_OBJECT

public:
    explicit QWidgetSetCanRestore(QWidget *parent = nullptr);
    ~QWidgetSetCanRestore() override;

    void setCanRestore(bool on);
    bool canRestore() const;

    QWidgetSetCanRestoreForm *ui;

signals:
    void sendOk(bool ok);

public slots:
    void on_pButton_ok_clicked();
    void on_pButton_cancel_clicked();
};

#pragma once

#include <QDialog>

class QTextEdit;

// A text window that reports the progress of a data import.
class DialogLoadTip : public QDialog
{
    Q_OBJECT

public:
    explicit DialogLoadTip(QWidget *parent = nullptr);

    void appendInfo(const QString &text);
    QString text() const;

public slots:
    void slotLoadInfo(const QString &text);

private slots:
    void on_btnCancel_clicked();
    void on_DialogLoadTip_accepted();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTextEdit *m_pInfo;
};

#pragma once

#include <QDialog>

class QLineEdit;
class QToolButton;

// Asks for the wording of a free text.  Ends with 0 when OK was pressed (the
// entered text is then in text()) and with 1 when cancelled or closed.
class TextItem : public QDialog
{
    Q_OBJECT
public:
    explicit TextItem(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_strText; }

    QLineEdit *m_pLineEdit;
    QToolButton *m_pOK;
    QToolButton *m_pCancel;

private slots:
    void on_OK_clicked();
    void on_Cancel_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_strText;
};

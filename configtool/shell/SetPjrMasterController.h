#pragma once

#include <QDialog>

class QComboBox;

// Chooses the master controller of a networked project among its controllers.
class SetPjrMasterController : public QDialog
{
    Q_OBJECT

public:
    explicit SetPjrMasterController(QWidget *parent = nullptr);

    QComboBox *comboBox() const { return m_pComboBox; }

signals:
    void refresshTree(QString controller, int kind);

private slots:
    void on_OKButton_clicked();
    void on_CancelButton_clicked();

private:
    void fillControllers();

    QComboBox *m_pComboBox;
};

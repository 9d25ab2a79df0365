#pragma once

#include <QDialog>

class QProject;
class QPushButton;
class QRadioButton;

// Lets the operator choose how hand-key panels are shown: as graphics ("1")
// or as a table ("2"), recorded in lastSet.prj of the application folder and
// in the application state.
class DialogHandKeySet : public QDialog
{
    Q_OBJECT

public:
    explicit DialogHandKeySet(QProject *project, QWidget *parent = nullptr);

    // The setting's file in the application folder.
    static QString settingFile();
    // Writes the value as the file's whole content; false when it cannot.
    static bool writeSetting(const QString &value);

private slots:
    void on_OKButton_clicked();
    void on_pushButton_2_clicked();

private:
    QRadioButton *m_pGraphic = nullptr;
    QRadioButton *m_pTable = nullptr;
};

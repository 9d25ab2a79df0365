#pragma once

#include <QDialog>

class MainWindow;
class QLineEdit;
class QProject;

// The password prompt of Orvx-series projects: 0 verifies and sets the
// project up, 1 verifies and attaches the opened project, 2 takes the
// password of a copy and saves it, 3 sets a new project and workstation
// password and sets the project up.
class DialogDBPassWord : public QDialog
{
    Q_OBJECT

public:
    DialogDBPassWord(QWidget *parent, int mode);

    void setArgs(const QString &projectName, const QString &projectDescription);
    QString mode() const { return m_strMode; }
    // The password the project database holds; empty when it holds none.
    static QString storedPassword(QProject *project);
    // Makes the text the only row of the project's password table.
    static bool storePassword(QProject *project, const QString &password);
    static bool writeConfigPassword(const QString &applicationFolder, const QString &password);

private slots:
    void on_butOK_clicked();

private:
    void warn(const QString &text);

    QString m_strMode;
    QString m_strProjectName;
    QString m_strProjectDescription;
    MainWindow *m_pMainWindow;
    QProject *m_pProject;
    QLineEdit *m_pLineEdit;
};

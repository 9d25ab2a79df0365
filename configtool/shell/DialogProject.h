#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QProject;

// Names and describes a new project, or renames and describes the open one.
class DialogProject : public QDialog
{
    Q_OBJECT

public:
    enum Field { NameField, DescriptionField };

    DialogProject(QWidget *parent, QProject *project);

    QString projectName() const { return m_strName; }
    QString projectDescription() const { return m_strDescription; }
    void setProjectName(const QString &name);
    void setProjectDescription(const QString &description);

    // Whether the text may be used; tells the operator why not.  *used is
    // the text cut to 40 bytes of the workstation encoding.
    static bool checkText(const QString &text, Field field, QString *used);

signals:
    void refresshTree(QString name, int kind);

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_textEdit_textChanged();

private:
    QProject *m_pProject;
    QLineEdit *m_pName;
    QPlainTextEdit *m_pDescription;
    QString m_strName;
    QString m_strDescription;
};

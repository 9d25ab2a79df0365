#pragma once

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Picks another project, reads its layout behind the open project and hands
// its folder to the main window, which merges its zones and folders; also
// chooses how the writer shortens device codes from then on.
class DialogMergeProject : public QDialog
{
    Q_OBJECT
public:
    explicit DialogMergeProject(QWidget *parent = nullptr);

    QString projectDir() const { return m_strProjectDir; }

    QLineEdit *editProject;
    QPushButton *pushButtonBK;
    QRadioButton *radioBtnForehead;
    QRadioButton *radioBtnTail;
    QRadioButton *radioBtn;
    QButtonGroup *buttonGroup;
    QPushButton *btnOK;
    QPushButton *btnCancel;

signals:
    void sinnalMergePrj(const QString &projectDir);

private slots:
    void on_pushButtonBK_clicked();
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    QString m_strProjectDir;
};

#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class DialogConnMode;
}

// Chooses how the tool reaches the project's controllers: single point (0)
// or whole network (1).  The choice is the settings' connection mode and the
// attribute "Mode" of the project's SysSet.xml.
class DialogConnMode : public QDialog
{
    Q_OBJECT

public:
    explicit DialogConnMode(QWidget *parent = nullptr);
    ~DialogConnMode() override;

    // The folder of the open project; by default the one the settings loaded.
    void setProjectFolder(const QString &folder) { m_strProjectFolder = folder; }
    QString projectFolder() const { return m_strProjectFolder; }

    bool saveMode(int mode);

signals:
    void refreshView(QString projectName, int mode);
    void setToolBar(bool singlePoint);

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    Ui::DialogConnMode *ui;
    QString m_strProjectFolder;
};

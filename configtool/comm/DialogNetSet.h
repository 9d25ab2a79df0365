#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class DialogNetSet;
}

// Keeps one controller address in ip.cfg of the application folder, as the
// line "http://<address>:8090/".  A saved address takes effect at the next
// start of the program.
class DialogNetSet : public QDialog
{
    Q_OBJECT

public:
    // folder: where ip.cfg lives; empty means the application folder.
    explicit DialogNetSet(QWidget *parent = nullptr, const QString &folder = QString());
    ~DialogNetSet() override;

    // IPv4 or IPv6 text; otherwise "IP地址错误" is shown and false returned.
    static bool checkAddress(QWidget *parent, const QString &text);
    QString configPath() const;
    QString address() const;
    void setAddress(const QString &address);

private slots:
    void on_OKButton_clicked();
    void on_CloseButton_clicked();

private:
    void readConfig();

    Ui::DialogNetSet *ui;
    QString m_folder;
};

#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QString>

namespace Ui {
class DialogModifyController;
}

// Changes the number and the name of one controller of the open project.
// A new number is carried into every table that holds it, into the names of
// the controller's formula tables and into the name of its start-up picture;
// the database part lands in one transaction or not at all.
class DialogModifyController : public QDialog
{
    Q_OBJECT

public:
    static const int MaxNameLength = 40;

    DialogModifyController(QWidget *parent, const QString &projectFolder);
    ~DialogModifyController() override;

    // The number comes from the controller selected in the tree; the name is
    // what follows the first "-" of the tree label.
    void setControllerInfo(const QModelIndex &index, QString label);
    // False, after telling the operator why, when the inputs may not be stored.
    bool checkInput();

    // The 22 characters a controller name may not hold, in message order.
    static QString forbiddenCharacters();

signals:
    void sendModifyControllerTreeItem(QModelIndex index, QString text);
    void sendModifyControllerInfo(int controllerId, int newControllerId, QString name);

public slots:
    void on_CandelButton_clicked();
    void on_OKButton_clicked();

private:
    QString inputRefusal() const;
    bool idTaken(int controllerId) const;
    bool nameTaken(const QString &name) const;
    bool rename(const QString &name);
    bool renumber(int newId, const QString &name);
    void renamePicture(int newId) const;
    void tell(const QString &text);

    Ui::DialogModifyController *ui;
    // Follows the item while the tree changes; invalid once the item is gone.
    QPersistentModelIndex m_index;
    int m_nControllerId = 0;
    QString m_strProjectPath;
};

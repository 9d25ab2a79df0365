#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QVariant>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The controller groups: all groups of the project with their members, added,
// changed and deleted here (controller ID 0), or the groups of one controller
// with their download to it (a controller ID above 0).
class DialogGroupSet : public QDialog
{
    Q_OBJECT

public:
    struct Form
    {
        QTableView *GroupTableView = nullptr;
        QPushButton *AddButton = nullptr;
        QPushButton *DelButton = nullptr;
        QPushButton *CloseButton = nullptr;
        QPushButton *UpLoadButton = nullptr;
        QPushButton *DownLoadButton = nullptr;
        QLabel *ControllerName_label = nullptr;
    };

    DialogGroupSet(QWidget *parent, int controllerId);
    ~DialogGroupSet() override;

    void loadControllerGroups(int controllerId);
    void loadAllGroups();
    void arrangeLayout();

    const Form &form() const { return m_form; }
    QStandardItemModel *groupModel() const { return m_pGroupModel; }

signals:
    void resizTable();
    void sendEvent(QVariant event);

public slots:
    void on_AddButton_clicked();
    void on_GroupTableView_doubleClicked(const QModelIndex &index);
    void on_DelButton_clicked();
    void on_CloseButton_clicked();
    void slotDownLoad();
    void slotUpLoad();
    void Resize(int row, int column);

private:
    void buildForm();
    QStandardItemModel *replaceGroupModel(const QStringList &headers);
    void openEditor(bool modify, const QStringList &texts);

    Form m_form;
    QStandardItemModel *m_pGroupModel = nullptr;
    int m_nControllerId = 0;
};

#pragma once

#include <QDialog>
#include <QSet>
#include <QStringList>

class QCheckBox;
class QDelegateCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlTableModel;
class QStandardItemModel;
class QTableView;

// Adds one controller group or changes the loaded one: its number, name,
// flags and member controllers, stored as one groupinfo row per member.
class DialogGroup : public QDialog
{
    Q_OBJECT

public:
    struct Form
    {
        QLabel *label = nullptr;
        QLineEdit *groupName = nullptr;
        QLabel *label_2 = nullptr;
        QLineEdit *groupNumber = nullptr;
        QCheckBox *reset = nullptr;
        QCheckBox *Silencer = nullptr;
        QCheckBox *FireAlarm = nullptr;
        QCheckBox *Supervise = nullptr;
        QCheckBox *Fault = nullptr;
        QCheckBox *Action = nullptr;
        QCheckBox *Quarantine = nullptr;
        QTableView *tableView = nullptr;
        QPushButton *OK = nullptr;
        QPushButton *Cancel = nullptr;
    };

    DialogGroup(QWidget *parent, bool isModify);
    ~DialogGroup() override;

    void loadGroup(const QString &number, const QString &shownName, const QString &memberNames);

    const Form &form() const { return m_form; }
    QStandardItemModel *checkModel() const { return m_pCheckModel; }
    QString loadedName() const { return m_strLoadedName; }
    // Ticks or unticks the list row that shows the controller, as a click would.
    bool setControllerTicked(const QString &controllerId, bool ticked);

signals:
    // The stored groups changed: a list that shows them reloads.
    void groupsChanged();

public slots:
    void on_Cancel_clicked();
    void on_OK_clicked();

private:
    void buildForm();
    void arrangeLayout();
    void loadControllerList(const QSet<QString> &memberIds);
    void showGroupFlags();
    void collectGroupFlags();
    int checkRowOf(const QString &controllerId) const;
    bool isTicked(const QString &controllerId) const;
    bool refuse(const QString &text);

    Form m_form;
    bool m_bModify = false;
    QString m_strLoadedName;
    QString m_strMemberNames;
    QStringList m_listRowIds;
    QStringList m_listFlagValues;
    // Members are matched by controller ID: several controllers may share a model name.
    QHash<QString, QString> m_hashMemberRows;   // row id -> controller ID
    QSet<QString> m_setMemberIds;
    QSqlTableModel *m_pControllerModel = nullptr;
    QStandardItemModel *m_pCheckModel = nullptr;
    QDelegateCheckBox *m_pDelegate = nullptr;
};

#pragma once

#include <QItemDelegate>
#include <QStringList>

class QTableView;

// The name column of the device-type table.  Only the editable types of an
// Orvx-series project can be renamed; a name holding one of the characters
// that separate the fields of controller commands is refused.
class DevNameEditDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    static constexpr int maxNameLength = 14;

    explicit DevNameEditDelegate(QTableView *view);

    // The refused characters, in the order the warning lists them.
    static QString forbiddenCharacters();
    static QString nameWarning();
    static bool isAllowedName(const QString &name);
    // The editable device-type ids of an Orvx-series project; none otherwise.
    static QStringList editableIds(int controllerType);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

public slots:
    void commitAndCloseEditor(QString text);

private:
    int m_nControllerType = 0;
    QStringList m_listEditableIds;
};

#pragma once

#include <QHash>
#include <QItemDelegate>
#include <QMap>
#include <QPixmap>
#include <QStringList>

#include <functional>

// Shows the device-type column of the record tables as an icon and a name.
// A text up to the code width is a device-type number of the project's
// catalogue (94 to 98 stand for whole groups); a longer one is a device code,
// shown with the icon of its trailing type number, or, when short, replaced
// by the event catalogue's name of its last two digits.
class QDelegateDevtype : public QItemDelegate
{
    Q_OBJECT

public:
    // What one cell shows: the icon of a device type (-1 none) and the texts
    // drawn after it, one over the other.
    struct Cell
    {
        int iconType = -1;
        QStringList texts;
    };
    // The event catalogue's device-type name of a number; empty when unknown.
    using TypeNameLookup = std::function<QString(quint8 type)>;

    QDelegateDevtype(int kind, QObject *parent = nullptr);

    Cell cellFor(const QString &text) const;
    QPixmap iconFor(int type) const { return typeIcons.value(type); }
    static void setTypeNameLookup(TypeNameLookup lookup);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

public slots:
    void commitAndCloseEditor(const QString &text);

private:
    static int leadingNumber(const QString &text);

    QMap<int, QString> typeNames;
    QHash<int, QPixmap> typeIcons;
};

#pragma once

#include <QItemDelegate>
#include <QMap>
#include <QStringList>

class QTableView;

// The picture column of the device-type table: a combo box of the icons in
// the application folder's devico folder.  A picked icon goes to the dialog,
// which writes it into every selected picture cell.
class DevIcoDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit DevIcoDelegate(QTableView *view);

    // The icons NN.png of a devico folder in name order (case ignored):
    // names and name-to-path map.  Links are not followed.
    static void scanIcons(const QString &folder, QStringList *names,
                          QMap<QString, QString> *paths);
    static QString iconFolder();

    bool eventFilter(QObject *object, QEvent *event) override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    void sendUpdate(QString, int, int, int);
    void getEmit(QString, int, int, int);

public slots:
    void getArg(QString name, int row, int count, int column);
    void commitAndCloseEditor(QString text);

private:
    QTableView *m_pView = nullptr;
    QStringList m_listIconNames;
    QMap<QString, QString> m_mapIconPaths;
    QString m_strName;
    qint32 m_nRow = 0;
    qint32 m_nCount = 0;
    qint32 m_nColumn = 0;
};

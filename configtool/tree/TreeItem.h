#pragma once

#include <QList>
#include <QVariant>
#include <QVector>

// One node of the project tree: column 0 the text, 1 the node kind, 2 the
// number.  Owns its children.
class TreeItem
{
public:
    explicit TreeItem(const QVector<QVariant> &values, TreeItem *parent = nullptr);
    ~TreeItem();
    TreeItem(const TreeItem &) = delete;
    TreeItem &operator=(const TreeItem &) = delete;

    TreeItem *child(int row) const;
    int childCount() const { return m_children.size(); }
    int columnCount() const { return m_values.size(); }
    TreeItem *parentItem() const { return m_pParent; }
    int childNumber() const;

    QVariant data(int column) const;
    bool setData(int column, const QVariant &value);

    bool insertChildren(int position, int count, int columns);
    bool removeChildren(int position, int count);
    bool insertColumns(int position, int columns);
    bool removeColumns(int position, int columns);
    void appendChild(TreeItem *item);
    // Takes ownership; position must lie within 0..childCount().
    void insertChild(int position, TreeItem *item);

private:
    QVector<QVariant> m_values;
    QList<TreeItem *> m_children;
    TreeItem *m_pParent;
};

/*
 * Stores a node's column values and its ordered children, and frees the whole subtree when
 * deleted. The range-checked operations return false before changing anything when a position does
 * not fit. appendChild and insertChild check nothing and do not set the parent, so an item must be
 * constructed with its later parent. No view is notified here; that is left to the caller.
 */
#include "TreeItem.h"

TreeItem::TreeItem(const QVector<QVariant> &values, TreeItem *parent)
    : m_values(values)
    , m_pParent(parent)
{
}

TreeItem::~TreeItem()
{
    qDeleteAll(m_children);
}

TreeItem *TreeItem::child(int row) const
{
    return row >= 0 && row < m_children.size() ? m_children.at(row) : nullptr;
}

int TreeItem::childNumber() const
{
    // A linear search among the siblings; a node without a parent counts as row 0.
    return m_pParent ? m_pParent->m_children.indexOf(const_cast<TreeItem *>(this)) : 0;
}

QVariant TreeItem::data(int column) const
{
    return m_values.value(column);
}

bool TreeItem::setData(int column, const QVariant &value)
{
    // Lets an item built without values still receive its text.
    if (m_values.isEmpty() && column == 0)
        m_values.append(QVariant());
    if (column < 0 || column >= m_values.size())
        return false;
    m_values[column] = value;
    return true;
}

bool TreeItem::insertChildren(int position, int count, int columns)
{
    if (position < 0 || position > m_children.size() || count < 0)
        return false;
    for (int row = 0; row < count; ++row)
        m_children.insert(position, new TreeItem(QVector<QVariant>(columns), this));
    return true;
}

bool TreeItem::removeChildren(int position, int count)
{
    if (position < 0 || count < 0 || position + count > m_children.size())
        return false;
    // The next child slides into position: removing 2 at 1 from A, B, C, D deletes B, then C.
    for (int row = 0; row < count; ++row)
        delete m_children.takeAt(position);
    return true;
}

bool TreeItem::insertColumns(int position, int columns)
{
    if (position < 0 || position > m_values.size() || columns < 0)
        return false;
    for (int column = 0; column < columns; ++column)
        m_values.insert(position, QVariant());
    for (TreeItem *child : qAsConst(m_children))
        child->insertColumns(position, columns);
    return true;
}

bool TreeItem::removeColumns(int position, int columns)
{
    if (position < 0 || columns < 0 || position + columns > m_values.size())
        return false;
    m_values.remove(position, columns);
    for (TreeItem *child : qAsConst(m_children))
        child->removeColumns(position, columns);
    return true;
}

void TreeItem::appendChild(TreeItem *item)
{
    m_children.append(item);
}

void TreeItem::insertChild(int position, TreeItem *item)
{
    m_children.insert(position, item);
}

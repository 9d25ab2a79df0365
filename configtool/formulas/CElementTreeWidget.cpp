/*
 * Lets palette entries be dragged by number instead of by pointer. startDrag() has mimeDataFor()
 * write the session token and the entry's id; entryFromMimeData() checks the token and searches
 * the registered palettes for that id. The constructor and destructor maintain the register. It
 * and the id counter are shared by all palettes without locking, so they belong to the GUI thread.
 */
#include "CElementTreeWidget.h"

#include "CConfig.h"
#include "CGlobal.h"

#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QRandomGenerator>

namespace {

// Column 0 role of the id a drag names an entry by.
constexpr int EntryIdRole = Qt::UserRole + 1;

QList<CElementTreeWidget *> &livePalettes()
{
    static QList<CElementTreeWidget *> palettes;
    return palettes;
}

// Drag data of another running copy of the program carries another token,
// so its entry ids are never mistaken for ours.
quint32 sessionToken()
{
    // Drawn at the first call and constant for the rest of the run.
    static const quint32 token = QRandomGenerator::system()->generate();
    return token;
}

qint32 nextEntryId()
{
    // The first id is 1, which leaves 0 for entries that have none.
    static qint32 id = 0;
    return ++id;
}

// Searches depth first, the item itself included. An entry that was not dragged yet reads as 0 and
// matches no valid id.
QTreeWidgetItem *findIn(QTreeWidgetItem *item, qint32 id)
{
    if (item->data(0, EntryIdRole).toInt() == id)
        return item;
    for (int i = 0; i < item->childCount(); ++i) {
        if (QTreeWidgetItem *found = findIn(item->child(i), id))
            return found;
    }
    return nullptr;
}

} // namespace

CElementTreeWidget::CElementTreeWidget(QWidget *parent)
    : QTreeWidget(parent),
      m_dWidth(CGlobal::instance()->elementWidth),
      m_dHeight(CGlobal::instance()->elementHeight)
{
    setAcceptDrops(true);
    setDragEnabled(true);
    livePalettes().append(this);
}

CElementTreeWidget::~CElementTreeWidget()
{
    // Runs before the base class deletes the entries, so no lookup can reach them while they are
    // being destroyed.
    livePalettes().removeAll(this);
}

QString CElementTreeWidget::mimeType()
{
    return QStringLiteral("image/x-korseries");
}

QMimeData *CElementTreeWidget::mimeDataFor(QTreeWidgetItem *entry)
{
    if (!entry)
        return nullptr;
    // The id is given at the first drag and stays on the entry, so later drags name it by the same
    // number.
    if (!entry->data(0, EntryIdRole).isValid())
        entry->setData(0, EntryIdRole, nextEntryId());
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << sessionToken() << static_cast<qint32>(entry->data(0, EntryIdRole).toInt());
    auto *data = new QMimeData;
    data->setData(mimeType(), bytes);
    return data;
}

QTreeWidgetItem *CElementTreeWidget::entryFromMimeData(const QMimeData *data)
{
    if (!data || !data->hasFormat(mimeType()))
        return nullptr;
    QDataStream stream(data->data(mimeType()));
    quint32 token = 0;
    qint32 id = 0;
    stream >> token >> id;
    // Data that is too short sets the stream status, so half-read values are not used.
    if (stream.status() != QDataStream::Ok || token != sessionToken() || id <= 0)
        return nullptr;
    for (const CElementTreeWidget *palette : qAsConst(livePalettes())) {
        if (QTreeWidgetItem *entry = palette->entryWithId(id))
            return entry;
    }
    return nullptr;
}

QTreeWidgetItem *CElementTreeWidget::entryWithId(qint32 id) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (QTreeWidgetItem *found = findIn(topLevelItem(i), id))
            return found;
    }
    return nullptr;
}

void CElementTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(mimeType()))
        event->accept();
    else
        event->ignore();
}

void CElementTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(mimeType()))
        event->accept();
    else
        event->ignore();
}

void CElementTreeWidget::dropEvent(QDropEvent *event)
{
    // Ignoring the drop keeps QTreeWidget's own handling from inserting or moving entries.
    event->ignore();
}

void CElementTreeWidget::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions)
    QTreeWidgetItem *entry = currentItem();
    // Only an entry with a value in column 0's user role can be dragged; its kind comes from
    // column 1.
    if (!entry || !entry->data(0, Qt::UserRole).isValid())
        return;
    const int kind = entry->data(1, Qt::UserRole).toInt();
    const QPixmap pixmap = CConfig::instance()->devicePixmap(kind).scaled(
        static_cast<int>(m_dWidth / 2), static_cast<int>(m_dHeight / 2), Qt::IgnoreAspectRatio,
        Qt::SmoothTransformation);
    auto *drag = new QDrag(this);
    // The drag takes ownership of the mime data.
    drag->setMimeData(mimeDataFor(entry));
    drag->setPixmap(pixmap);
    drag->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2));
    drag->exec(Qt::MoveAction);
}

void CElementTreeWidget::drawRow(QPainter *painter, const QStyleOptionViewItem &options,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem option = options;
    // Puts the icon above the text, both centred; the copy is needed because options is const.
    option.decorationPosition = QStyleOptionViewItem::Top;
    option.decorationAlignment = Qt::AlignHCenter;
    option.displayAlignment = Qt::AlignHCenter;
    QTreeWidget::drawRow(painter, option, index);
}

#pragma once

#include <QTreeWidget>

class QMimeData;

// A palette of formula element kinds beside the formula canvas.  Entries are
// dragged onto the canvas; the drag carries an id of the entry, never its
// address, and the canvas takes only ids of entries that still exist in a
// palette of this program.
class CElementTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CElementTreeWidget(QWidget *parent = nullptr);
    ~CElementTreeWidget() override;

    static QString mimeType();
    // The drag data naming the entry (null for no entry).
    static QMimeData *mimeDataFor(QTreeWidgetItem *entry);
    // The palette entry the drag data names, or null when the data is not
    // ours or its entry is gone.
    static QTreeWidgetItem *entryFromMimeData(const QMimeData *data);

    double m_dWidth;
    double m_dHeight;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &options, const QModelIndex &index) const override;

private:
    QTreeWidgetItem *entryWithId(qint32 id) const;
};

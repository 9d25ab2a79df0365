#pragma once

#include <QGraphicsView>
#include <QPointF>

class CElement;
class CElementGraphicsItem;
class CFormula;
class CRelationGraphicsItem;
class QProject;
class QWidgetSetRelation;

// The formula canvas: one linkage formula drawn as a grid of cells, each
// input group on a row of its own, the relation item in the column after the
// longest group and the outputs in the column after that.  While editable it
// takes elements dragged from the palettes, reorders and merges elements
// dragged within it and edits the formula-wide settings.  The picture is
// rebuilt from the formula after every change.
class CElementContainer : public QGraphicsView
{
    Q_OBJECT

public:
    explicit CElementContainer(QWidget *parent = nullptr);
    ~CElementContainer() override;

    void setEditable(bool editable);
    bool isEditable() const { return m_bEditable; }
    void rebuild();
    void deleteSelected();
    void toggleSelectedInputs();
    void applyDropDefaults(CElement *element);

    double columnX(int column) const;
    double rowY(int row) const;
    int columnAt(double x) const;
    int rowAt(double y) const;

    int m_nSelectedRow = -1;
    int m_nSelectedColumn = -1;
    double m_dInputColumns = 0;
    double m_dRows = 0;
    double m_dWidth;
    double m_dHeight;
    // The formula shown; the editor window sets it, then calls rebuild.
    CFormula *m_pFormula = nullptr;
    QString m_strDefaultZone;
    QProject *m_pProject;
    int m_nElementCount = 0;
    bool m_bEditable = false;
    quint8 m_uchAlarm = 1;
    quint8 m_uchFault;
    quint8 m_uchAction = 6;
    quint8 m_uchSupervise = 2;
    quint8 m_uchStart;
    quint8 m_uchSelfCheck;
    CRelationGraphicsItem *m_pRelationItem = nullptr;
    QWidgetSetRelation *m_pSetRelation = nullptr;

signals:
    void elementEdit(CElement *element, bool dropped);

public slots:
    void handleItemDoubleClick(CElementGraphicsItem *item);
    void handleInItemMove(QPointF from, QPointF to);
    void handleOutItemMove(QPointF from, QPointF to);
    void handleRelationClick();
    void handleSetRelationOk(bool ok);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    CElementGraphicsItem *addBox(CElement *element, int column, int row, bool output);
    void addFillers(const QList<bool> &groupComplete);
    void addRelationItem(bool anyComplete);
    void addConnectors(const QList<bool> &groupComplete, bool anyComplete);
    void fitSceneRect();
    // A box's drag reaches the canvas after the box's own event handling has
    // ended, since the rebuild it causes deletes the box; a drag from an older
    // picture is dropped.
    void connectBox(CElementGraphicsItem *box, bool output);
    bool dropRefused(int kind, bool input) const;
    bool placeDrop(CElement *element, bool input, const QPointF &point);
    bool confirmMerge() const;
    void defaultAddress(CElement *element);
    QString highestUsedNumber(const CElement &element) const;
    QList<CElementGraphicsItem *> selectedBoxes() const;

    quint64 m_nGeneration = 0;
};

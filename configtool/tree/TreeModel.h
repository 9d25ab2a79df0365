#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QStringList>
#include <QVariant>

class CManagerController;
class QProject;
class TreeItem;
struct CEvent;

// The project tree of the configuration tool: a project node with one node
// per controller and the zones node; branches for loops and panel kinds
// under a controller and one entry per loop or panel under a branch.  The
// definition managers fill it through tree events (receiveEvent).
class TreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // Columns of a node below the root.
    enum Column { TextColumn = 0, KindColumn = 1, NumberColumn = 2 };

    explicit TreeModel(QObject *parent = nullptr);
    ~TreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    bool insertRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;
    bool insertColumns(int position, int columns, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;
    bool removeColumns(int position, int columns, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    TreeItem *getItem(const QModelIndex &index) const;
    // The index of a node of this model; invalid for the root.
    QModelIndex indexOf(TreeItem *item) const;
    TreeItem *projectItem() const;
    QProject *project() const { return m_pProject; }
    QStringList controllerNumbers() const { return m_controllerNumbers; }

    // The branch of a node kind under the controller node "number-name"; with
    // an empty name the first branch of that kind when number is 0.  The
    // zones node answers node kind 10 and number 10.
    TreeItem *findBranch(int nodeKind, int number, const QString &controllerName) const;
    // Appends a three-column node; nothing when parent is null.
    void addNode(TreeItem *parent, const QString &text, int nodeKind, int number);
    void addBranchEntries(const CEvent &event);

signals:
    void refreshView();

public slots:
    void receiveEvent(QVariant event);
    void delItem(QModelIndex index);
    void modifyControllerItem(QModelIndex index, QString text);
    void slotReLoad();
    void slotClose();

private:
    void insertNode(TreeItem *parent, int row, const QString &text, int nodeKind, int number);
    void addControllers(const CEvent &event);
    int controllerRow(int position) const;
    void addBranches(CManagerController *controller, int controllerId, TreeItem *controllerNode);
    void addZones(const CEvent &event);
    void addOtherEntries(const CEvent &event);
    void addNetworkCard(const CEvent &event);
    TreeItem *controllerItem(int controllerId) const;
    void readControllerNumbers();
    static bool hasChildNumbered(const TreeItem *branch, int number);
    TreeItem *searchBranch(int nodeKind, int number, const QString &controllerName) const;
    TreeItem *namedControllerNode(int number, const QString &controllerText) const;
    static TreeItem *childOfKind(TreeItem *node, int nodeKind);
    void forgetBranch() const
    {
        m_lastBranch.branch = nullptr;
        m_controllerNodesKnown = false;
    }

    QProject *m_pProject = nullptr;
    TreeItem *m_pRootItem = nullptr;
    QStringList m_controllerNumbers;
    // The managers send the entries of one branch in a run; the last branch
    // found answers the next lookup until the tree loses or renames a node or
    // gains a controller node.
    struct BranchLookup
    {
        int nodeKind = 0;
        int number = 0;
        QString controllerName;
        TreeItem *branch = nullptr;
    };
    mutable BranchLookup m_lastBranch;
    // The controller nodes by number, so that a project of many controllers
    // finds each one's branches at once.  Kept up as controllers are added;
    // any other change of the tree has it read again when next asked.
    mutable QHash<int, TreeItem *> m_controllerNodes;
    mutable bool m_controllerNodesKnown = false;
};

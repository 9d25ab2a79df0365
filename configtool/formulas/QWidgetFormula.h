#pragma once

#include "CEvent.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>

class CElement;
class CElementContainer;
class CElementScene;
class CElementTreeWidget;
class CFormula;
class CLinkageManager;
class CManager;
class QLineEdit;
class QProject;
class QTableWidget;
class QTreeWidgetItem;
class QWidgetCopyFormula;
class QWidgetDefineElement;
class QWidgetDefineKeyLed;
class QWidgetDefineNAC;
class QWidgetFormulaForm;
class QWidgetQueryFormula;
class QWidgetSetButtonNo;
class QWidgetSetTimer;

// The formula editor of one controller: the list of its linkage formulas by
// type (page 0) and the graphic view of one formula between the two element
// palettes (page 1), with the commands that move formulas between the
// project and the controller.  The list is read on a pool thread; while that
// runs the window is disabled, shows "Loading..." and cannot be closed.
class QWidgetFormula : public QDialog
{
    Q_OBJECT

public:
    // Runs the event loop for the time (the pause between the records of a
    // download to the first networked controller).
    using Waiter = std::function<void(int milliseconds)>;

    // The formula store is the main window's (its linkageManager()) unless
    // one is given.
    QWidgetFormula(QWidget *parent, quint8 type, const QString &text, CLinkageManager *store = nullptr);
    ~QWidgetFormula() override;

    // What the main window's formula command does before it runs the editor
    // modally: the editor's records go to the main window's
    // receiveEvent(QVariant), the formulas the controller sends come from its
    // formula manager, the title is set.
    static QWidgetFormula *create(QWidget *mainWindow, CLinkageManager *store, CManager *formulaManager);

    static void setWaiter(Waiter waiter);
    static void resetWaiter();

    void startLoad();
    void setReadOnly(bool readOnly);
    void fillPalettes(quint8 type);
    void setEditMode(bool editing);
    void updateTypeCounts();
    void fillFormulaTable();
    void fillFormulaRow(int row, CFormula *formula);
    void setQueryMode(bool on);
    void showFormula();

    // For the main window and tests.
    QWidgetFormulaForm *form() const { return ui; }
    QTableWidget *formulaTable() const { return m_pTableFormula; }
    CElementTreeWidget *inputPalette() const { return m_pTreeIn; }
    CElementTreeWidget *outputPalette() const { return m_pTreeOut; }
    CElementContainer *canvas() const { return m_pContainer; }
    const QList<CFormula *> &formulas() const { return m_lstFormula; }
    quint8 currentType() const { return m_uchType; }
    int currentIndex() const { return m_nIndex; }
    bool isLoading() const { return m_bLoading; }
    QString typeName(quint8 type) const { return m_hashTypeName.value(type); }
    static int rowHeightFor(int displayLength);
    static QString wrapDisplayText(const QString &text);

    // The step rules a formula must meet before it is stored: 0 when it
    // meets them, else the first rule broken (1 zone ranges, 2 steps of one
    // group, 3 an output step below an input step).
    static int checkSteps(const CFormula *formula);
    // Opens the editor of the element's kind; false when the kind has none.
    bool openElementEditor(CElement *element);
    enum ElementEditor { NoEditor, DefineElement, DefineKeyLed, SetButtonNo, DefineNAC, SetTimer };
    static ElementEditor elementEditorFor(int kind, int controllerType);
    QWidgetCopyFormula *copyPanel() const { return m_pCopyFormula; }
    QWidgetQueryFormula *queryPanel() const { return m_pQueryFormula; }
    CElement *editedElement() const { return m_pElement; }

signals:
    void sendBack();
    void sendEvent(QVariant event);

public slots:
    void handleCellDoubleClick(int row, int column);
    void handleCellClick(int row, int column);
    void slotViewFormula();
    void slotWatcherStarted();
    void slotWatcherFinished();
    void on_btn_prev_clicked();
    void on_btn_next_clicked();
    void on_btn_DownLoad_clicked();
    void on_btn_UpLoad_clicked();
    void on_btn_UpLoad_all_clicked();
    void on_btn_DownLoad_all_clicked();
    void on_btn_all_clicked();
    void on_btn_print_clicked();
    void radioButton_Type_clicked();
    void on_checkBox_isExample_clicked();
    void receiveEvent(QVariant event);
    void receiveSaveOk(bool ok);
    void on_btn_Clear_clicked();

    // Creating, changing, storing and deleting formulas.
    void on_btn_new_clicked();
    void on_btn_new_2_clicked();
    void on_btn_newExample_clicked();
    void on_btn_modify_clicked();
    void on_btn_save_clicked();
    void on_btn_cancel_clicked();
    void on_btnBack_clicked();
    void on_btn_dele_clicked();
    void on_btn_editItem_clicked();
    void on_btn_deleItem_clicked();
    void handleElementEdit(CElement *element, bool isNew);
    void handleElementEditOk(bool ok);
    // Copying a formula from zone to zone, and the query by device.
    void on_btn_copy_clicked();
    void handleCopyOk(bool ok);
    void on_btn_query_clicked();
    void handleQueryOk(bool ok);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void loadFormulas();
    void freeFormulas();
    void buildPages();
    CElementTreeWidget *makePalette(const QString &text, int side, QTreeWidgetItem **root);
    void addPaletteEntry(QTreeWidgetItem *root, int side, int kind, const QString &text, int position);
    void showTypeButtons(bool example);
    void browseTo(int index);
    bool validIndex() const { return m_nIndex >= 0 && m_nIndex < m_lstFormula.size(); }

    // Transfers.
    CEvent transferRecord(int command, int kind) const;
    void sendClear(int wholeJob, int typeCode, int clearButton);
    bool sendFormulas(const QList<CFormula *> &job, bool paced, bool waitBetween);
    QList<int> selectedRows() const;
    // False, with the refusal shown, when a record of the job cannot be sent.
    bool sendable(const QList<CFormula *> &job);
    bool ask(const QString &text);
    static void waitBetweenRecords(int milliseconds);

    // Editing.
    enum SaveResult { Saved, Incomplete, Refused };
    SaveResult saveCurrentFormula();
    // The current formula has no row yet: it was made by New and not stored.
    bool isNewFormula() const;
    bool isEditing() const;
    void dropNewFormula();
    void restoreFromBackup();
    void showListPage();
    void showCurrentTexts();
    void detachCanvas();
    void refuse(const QString &title, const QString &text);
    // Shows an element editor clear of the formula's drawing.
    bool showElementEditor(QWidget *panel);
    // Takes back a separator typed into the title or description.
    void keepSendable(QLineEdit *edit, const QString &field, const QString &text);
    bool belowFormulaLimit(int adding);
    int firstSelectedRow() const;
    void reloadAfterEdit();

    QWidgetFormulaForm *ui = nullptr;
    QTableWidget *m_pTableFormula = nullptr;
    CElementScene *m_pScene = nullptr;
    CElementContainer *m_pContainer = nullptr;
    CElementTreeWidget *m_pTreeIn = nullptr;
    CElementTreeWidget *m_pTreeOut = nullptr;
    QTreeWidgetItem *m_pItemIn = nullptr;
    QTreeWidgetItem *m_pItemOut = nullptr;
    int m_nControllerType = 250;
    QFutureWatcher<void> m_watcher;
    quint8 m_uchType = 1;
    quint8 m_uchAlarm = 1;
    quint8 m_uchFault = 7;
    quint8 m_uchAction = 6;
    quint8 m_uchSupervise = 2;
    quint8 m_uchStart = 4;
    quint8 m_uchActionAlt = 5;
    bool m_bPictureMode = false;
    bool m_bReadOnly = false;
    bool m_bNewElement = true;
    QWidget *m_pParent = nullptr;
    CLinkageManager *m_pLinkageManager = nullptr;
    QProject *m_pProject = nullptr;
    QList<CFormula *> m_lstFormula;
    QHash<quint8, QString> m_hashTypeName;
    int m_nControllerId = 0;
    int m_nIndex = -1;
    QString m_strText;
    bool m_bLoading = false;
    // A reload asked for while the pool job holds the list runs after it.
    bool m_bReloadPending = false;
    quint8 m_uchLoadType = 1;
    // Received formulas were saved while a formula was being edited.
    bool m_bReloadAfterEdit = false;
    // The last record of an upload came in; its save has not been reported.
    bool m_bUploadEnded = false;
    // The formula as it was when editing started, for Cancel; owned.
    CFormula *m_pFormulaBackup = nullptr;
    // The element whose editor is open; it belongs to the current formula.
    CElement *m_pElement = nullptr;
    QWidgetDefineElement *m_pDefineElement = nullptr;
    QWidgetDefineKeyLed *m_pDefineKeyLed = nullptr;
    QWidgetSetTimer *m_pSetTimer = nullptr;
    QWidgetSetButtonNo *m_pSetButtonNo = nullptr;
    QWidgetDefineNAC *m_pDefineNAC = nullptr;
    QWidgetCopyFormula *m_pCopyFormula = nullptr;
    QWidgetQueryFormula *m_pQueryFormula = nullptr;
};

#pragma once

#include <QDialog>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QGridLayout;
class QProject;
class TreeView;

namespace Ui {
class ClipboardWindow;
}

// The loop or network-node clipboard of the project tree: lists the copied
// entries of one kind and pastes the chosen one onto the node the menu was
// opened on, replacing that node's devices with copies of the source's.
class ClipboardWindow : public QDialog
{
    Q_OBJECT

public:
    // The entries are the tree's copied entries of the kind; the dialog sits
    // on parent, or on the tree when there is none.
    ClipboardWindow(TreeView *tree, QProject *project, int kind, QWidget *parent = nullptr);
    ~ClipboardWindow() override;

    void showClipboard(int sourceController, int sourceNumber, int targetController, int targetNumber);
    // Lists every copied entry of the kind, or the empty state, for a paste
    // onto that target.
    void showEntries(int targetController, int targetNumber);

public slots:
    void on_pushButton_2_clicked();
    void on_Paste_Button_clicked();
    void onButtonClicked(QAbstractButton *button);
    void on_btn_Clear_clicked();
    void on_btn_ClearAll_clicked();

private:
    // Removes the clipboard entries of the kind, or of every kind for 0.
    void clearEntries(int kind);
    void showEmptyState();

    Ui::ClipboardWindow *ui;
    int m_nSourceController = 0;
    int m_nSourceNumber = 0;
    int m_nTargetController = 0;
    int m_nTargetNumber = 0;
    QButtonGroup *m_pChoices = nullptr;
    QGridLayout *m_pEntryGrid = nullptr;
    QProject *m_pProject = nullptr;
    int m_nKind = 4;
    QString m_strKindWord;
    TreeView *m_pTree = nullptr;
};

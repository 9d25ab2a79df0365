#pragma once

#include "CEditDelegate.h"

#include <QStringList>

// Description and zone-name columns: an editable combo box offering the
// texts typed earlier in this program run.  Texts with a character the
// controller records use as separators are refused; longer texts are cut to
// 40 bytes of the local encoding.
class DescriptionDelegate : public CEditDelegate
{
    Q_OBJECT

public:
    explicit DescriptionDelegate(QObject *view);

    static const int kMaxBytes = 40;
    static const int kMaxRecentTexts = 100;

    // The recent texts, newest first, shared by every instance.
    static QStringList &recentTexts();
    // Puts text at the front unless the list holds it; the oldest entries
    // go when the list grows over its limit.
    static void rememberText(const QString &text);
    // The refusal message for a text, empty when the text may be stored.
    static QString refusalOf(const QString &text);
    QString lastEditText() const { return m_strLastEdit; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

public slots:
    // Records the edit text; the cell is committed when the editor closes.
    void commitAndCloseEditor(QString text) override;
    void addStrToList();

private:
    QString m_strLastEdit;
};

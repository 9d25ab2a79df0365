/*
 * Edits a text in a combo box backed by a list of recent texts. Opening puts the cell's text into
 * the list, typing only records the latest text, and the commit checks, cuts and writes it. When
 * the combo is destroyed, the recorded text joins the list too.
 */
#include "DescriptionDelegate.h"

#include "CGlobal.h"
#include "CMessageSink.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Checked characters; the message lists the parentheses as well, which
// descriptions may nevertheless hold.
const QString kForbidden = QStringLiteral("`~!@$%^&*|{}:;\"',?/");
const QString kListed = QStringLiteral("`~!@$%^&*()|{}:;\"',?/");

} // namespace

DescriptionDelegate::DescriptionDelegate(QObject *view)
    : CEditDelegate(view, view)
{
}

QStringList &DescriptionDelegate::recentTexts()
{
    static QStringList texts;
    return texts;
}

void DescriptionDelegate::rememberText(const QString &text)
{
    QStringList &texts = recentTexts();
    // A known text keeps its place instead of moving to the front.
    if (!texts.contains(text, Qt::CaseSensitive))
        texts.prepend(text);
    while (texts.size() > kMaxRecentTexts)
        texts.removeLast();
}

QString DescriptionDelegate::refusalOf(const QString &text)
{
    for (const QChar character : text) {
        // A/B is refused, whereas Zone (1) passes.
        if (kForbidden.contains(character))
            return tr("不能包括") + kListed;
    }
    return QString();
}

QWidget *DescriptionDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    // lineEdit() exists only once the combo is editable. The limit here counts characters, so
    // setModelData still has to cut to bytes.
    combo->lineEdit()->setMaxLength(kMaxBytes);
    connect(combo, &QComboBox::editTextChanged, this, &DescriptionDelegate::commitAndCloseEditor);
    connect(combo, &QObject::destroyed, this, &DescriptionDelegate::addStrToList);
    return combo;
}

void DescriptionDelegate::commitAndCloseEditor(QString text)
{
    // Emits no commitData, unlike the base class: connected to editTextChanged, it would otherwise
    // commit at every keystroke.
    if (text != m_strLastEdit)
        m_strLastEdit = text;
}

void DescriptionDelegate::addStrToList()
{
    if (!m_strLastEdit.isEmpty())
        rememberText(m_strLastEdit);
}

void DescriptionDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    // Leaves at least one text in the list, so that item 0 exists for setItemText below.
    rememberText(text);
    combo->clear();
    combo->addItems(recentTexts());
    // The cell's text may sit further down the list, so item 0 is set to it and the editor opens
    // on it. Only the combo changes, not the shared list.
    combo->setItemText(0, text);
    combo->setCurrentIndex(0);
    combo->lineEdit()->setCursorPosition(0);
}

void DescriptionDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QString typed = combo->currentText();
    // The whole typed text is tested before it is cut; a refusal leaves the cell as it was.
    const QString refusal = refusalOf(typed);
    if (!refusal.isEmpty()) {
        CMessageSink::information(nullptr, tr("警告"), refusal, QStringLiteral("OK"));
        return;
    }
    const QString text = CGlobal::instance()->truncateToBytes(typed, kMaxBytes);
    writeAndReport(editor, model, index, text, text);
}

#include "LineEditDelegate.h"

#include "CGlobal.h"

#include <QDebug>
#include <QLineEdit>
#include <QRegExpValidator>

LineEditDelegate::LineEditDelegate(QObject *view)
    : CEditDelegate(view, view)
{
}

QString LineEditDelegate::storedText(const QString &entry)
{
    if (entry.size() > kDigits || !CGlobal::isDigits(entry))
        return QString();
    return padLeft(entry, kDigits);
}

QWidget *LineEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The zone manager may warn again about the number typed here.
    CGlobal::instance()->m_bZoneWarningShown = false;
    auto *edit = new QLineEdit(parent);
    edit->setMinimumWidth(9);
    // Owned by the editor, so validators do not pile up on the table with every edit.
    edit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{1,6}")), edit));
    edit->installEventFilter(const_cast<LineEditDelegate *>(this));
    return edit;
}

void LineEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(index.data(Qt::DisplayRole).toString());
}

void LineEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit)
        return;
    // The validator stops typing, not text set from elsewhere.
    const QString text = storedText(edit->text());
    if (text.isEmpty()) {
        qWarning() << "zone number" << edit->text() << "refused: not one to six digits";
        return;
    }
    writeAndReport(editor, model, index, text, text);
}

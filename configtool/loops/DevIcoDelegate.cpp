/*
 * Offers the two-character icon names found on disk and reports a pick without writing the model
 * itself. The constructor scans the folder once, and createEditor builds each combo from the
 * stored names and paths. A pick runs commitAndCloseEditor, whose commitData makes the view call
 * setModelData; that sends name, first row, count and column through getEmit to getArg. sendUpdate
 * then passes the stored values on.
 */
#include "DevIcoDelegate.h"

#include "CConfig.h"

#include <QComboBox>
#include <QDir>
#include <QIcon>
#include <QItemSelectionModel>
#include <QTableView>

DevIcoDelegate::DevIcoDelegate(QTableView *view)
    : QItemDelegate(view), m_pView(view)
{
    // The scan happens only here, so a picture added to the folder later is not offered by this
    // delegate.
    scanIcons(iconFolder(), &m_listIconNames, &m_mapIconPaths);
    connect(this, &DevIcoDelegate::getEmit, this, &DevIcoDelegate::getArg, Qt::DirectConnection);
}

QString DevIcoDelegate::iconFolder()
{
    return CConfig::instance()->applicationFolder() + QStringLiteral("/devico");
}

void DevIcoDelegate::scanIcons(const QString &folder, QStringList *names,
                               QMap<QString, QString> *paths)
{
    const QDir dir(folder);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString &file : files) {
        // Six characters leave two for the name before ".png": "07.png" passes, "7.png" and
        // "007.png" do not. The extension may be in either case.
        if (file.size() != 6 || !file.toLower().contains(QLatin1String("png")))
            continue;
        const QString name = file.left(file.lastIndexOf(QLatin1Char('.')));
        // Names differing only in the extension's case, such as "07.png" and "07.PNG", are listed
        // once, and the path inserted last wins. Either output pointer may be null.
        if (names && !names->contains(name))
            names->append(name);
        if (paths)
            paths->insert(name, dir.path() + QLatin1Char('/') + file);
    }
}

bool DevIcoDelegate::eventFilter(QObject *object, QEvent *event)
{
    return QItemDelegate::eventFilter(object, event);
}

QWidget *DevIcoDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                      const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    for (const QString &name : m_listIconNames)
        combo->addItem(QIcon(m_mapIconPaths.value(name)), name);
    // textActivated fires for a user's pick only, so setCurrentIndex in setEditorData does not
    // trigger a commit.
    connect(combo, &QComboBox::textActivated, this, &DevIcoDelegate::commitAndCloseEditor);
    combo->installEventFilter(const_cast<DevIcoDelegate *>(this));
    return combo;
}

void DevIcoDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    // Pads a one-digit value to match the file names: "7" is looked up as "07". A text without an
    // icon selects the first entry.
    const QString text = index.data(Qt::DisplayRole).toString().rightJustified(2, QLatin1Char('0'));
    const int found = combo->findText(text);
    combo->setCurrentIndex(found < 0 ? 0 : found);
}

void DevIcoDelegate::setModelData(QWidget *editor, QAbstractItemModel *,
                                  const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    QModelIndexList cells;
    if (m_pView && m_pView->selectionModel())
        cells = m_pView->selectionModel()->selectedIndexes();
    // With nothing selected the edited cell alone is the batch.
    if (cells.isEmpty())
        cells << index;
    // Only cells in the edited column count: three rows selected across two columns give six cells
    // but a count of 3.
    int count = 0;
    for (const QModelIndex &cell : qAsConst(cells)) {
        if (cell.column() == index.column())
            ++count;
    }
    emit const_cast<DevIcoDelegate *>(this)->getEmit(combo->currentText(), cells.first().row(),
                                                     count, index.column());
}

void DevIcoDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                          const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void DevIcoDelegate::getArg(QString name, int row, int count, int column)
{
    // Holds one pick at a time; each commit overwrites the one before.
    m_strName = name;
    m_nRow = row;
    m_nCount = count;
    m_nColumn = column;
}

void DevIcoDelegate::commitAndCloseEditor(QString)
{
    // The commit must come first, because it fills the four members that sendUpdate reads.
    if (auto *combo = qobject_cast<QComboBox *>(sender()))
        emit commitData(combo);
    emit sendUpdate(m_strName, m_nRow, m_nCount, m_nColumn);
}

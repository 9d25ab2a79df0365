/*
 * Builds a dialog that rewrites a range of character positions in the selected cells of an item
 * view. The two position boxes set the block, and each change puts the matching piece of the first
 * selected cell into the start-value field. OK then walks through the selection, makes each new
 * text with blockText, steps the value according to the mode and writes through the model, with
 * one signal before and one after each cell.
 */
#include "ListDefineDialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QVBoxLayout>

#include <algorithm>

// A length below 1 is raised to 1, so the position boxes are never empty. With a parent that is no
// item view m_pView stays null, and OK then changes nothing.
ListDefineDialog::ListDefineDialog(QWidget *parent, const QString &text, int length)
    : QDialog(parent)
    , m_pView(qobject_cast<QAbstractItemView *>(parent))
    , m_strText(text)
    , m_nLength(std::max(length, 1))
{
    buildForm();
    if (m_pView) {
        m_pModel = m_pView->model();
        const QModelIndexList selected =
            m_pView->selectionModel() ? m_pView->selectionModel()->selectedIndexes() : QModelIndexList();
        if (!selected.isEmpty())
            m_strSample = selected.first().data(Qt::DisplayRole).toString();
    }
    // The whole sample fits the block chosen at first, which runs from position 1 to the last.
    edtStart->setText(m_strSample);
    // A length of 6 gives the pattern [0-9]{1,6}.
    edtStart->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral("[0-9]{1,%1}").arg(m_nLength), Qt::CaseSensitive), edtStart));
    // Slots are found through the object names set in buildForm, so renaming a widget or its slot
    // breaks the link silently at compile time. Connecting last also keeps the slots from running
    // while the boxes are being filled and edtStart does not exist yet.
    QMetaObject::connectSlotsByName(this);
}

void ListDefineDialog::buildForm()
{
    setWindowTitle(tr("按块修改"));
    resize(263, 227);
    auto *groupBox = new QGroupBox(tr("选择位置"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    cmbStart = new QComboBox(groupBox);
    cmbStart->setObjectName(QStringLiteral("cmbStart"));
    cmbEnd = new QComboBox(groupBox);
    cmbEnd->setObjectName(QStringLiteral("cmbEnd"));
    // The boxes show positions from 1, but their indexes start at 0 and serve directly as offsets
    // into the text.
    for (int position = 1; position <= m_nLength; ++position) {
        cmbStart->addItem(QString::number(position));
        cmbEnd->addItem(QString::number(position));
    }
    cmbEnd->setCurrentIndex(m_nLength - 1);
    edtStart = new QLineEdit(groupBox);
    edtStart->setObjectName(QStringLiteral("edtStart"));
    cmbMode = new QComboBox(groupBox);
    cmbMode->setObjectName(QStringLiteral("cmbMode"));
    cmbMode->addItems({tr("递增"), tr("递减"), tr("相等")});

    const auto label = [groupBox](const QString &text, const char *name) {
        auto *shown = new QLabel(text, groupBox);
        shown->setObjectName(QLatin1String(name));
        return shown;
    };
    auto *grid = new QGridLayout(groupBox);
    grid->addWidget(label(tr("从第"), "label"), 0, 0);
    grid->addWidget(cmbStart, 0, 1);
    grid->addWidget(label(tr("位到第"), "label_2"), 0, 2);
    grid->addWidget(cmbEnd, 0, 3);
    grid->addWidget(label(tr("位"), "label_3"), 0, 4);
    grid->addWidget(label(tr("初始值："), "label_4"), 1, 0);
    grid->addWidget(edtStart, 1, 1, 1, 4);
    grid->addWidget(label(tr("更改模式："), "label_5"), 2, 0);
    grid->addWidget(cmbMode, 2, 1, 1, 4);

    auto *btnOk = new QPushButton(tr("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    auto *btnCancel = new QPushButton(tr("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(groupBox);
    layout->addLayout(buttons);
}

void ListDefineDialog::showBlockOfSample()
{
    const int start = cmbStart->currentIndex();
    const int end = cmbEnd->currentIndex();
    // With sample "001234" and positions 3 to 4 the indexes are 2 and 3, and mid(2, 2) gives "12".
    edtStart->setText(m_strSample.mid(start, end - start + 1));
}

void ListDefineDialog::on_cmbStart_currentIndexChanged(int index)
{
    // Start never passes end: the other box is pulled along. That fires its own slot, which finds
    // the two in order and goes no further.
    if (cmbEnd->currentIndex() < index)
        cmbEnd->setCurrentIndex(index);
    showBlockOfSample();
}

void ListDefineDialog::on_cmbEnd_currentIndexChanged(int index)
{
    if (cmbStart->currentIndex() > index)
        cmbStart->setCurrentIndex(index);
    showBlockOfSample();
}

void ListDefineDialog::on_cmbMode_currentIndexChanged(int)
{
}

QString ListDefineDialog::blockText(const QString &text, int start, int end, qint64 value, int length)
{
    if (text.contains(QLatin1Char('*')))
        return text.left(length);
    // Text "001234" with start 4, end 5 and value 7 becomes "0012" plus "07", that is "001207".
    const QString number = QStringLiteral("%1").arg(value, end - start + 1, 10, QLatin1Char('0'));
    return (text.left(start) + number + text.mid(end + 1)).left(length);
}

void ListDefineDialog::on_btnOk_clicked()
{
    const int start = cmbStart->currentIndex();
    const int end = cmbEnd->currentIndex();
    const int mode = cmbMode->currentIndex();
    // The validator keeps the field to digits; a text set past it counts as 0.
    qint64 value = std::max<qint64>(edtStart->text().left(m_nLength).toLongLong(), 0);
    // The selection is read again here and may differ from the one that supplied the sample.
    // Values are dealt out in the order in which the selection model lists the cells.
    const QModelIndexList selected = m_pView && m_pView->selectionModel()
        ? m_pView->selectionModel()->selectedIndexes() : QModelIndexList();
    for (const QModelIndex &cell : selected) {
        // The model was remembered when the dialog opened; if the view shows another one by now,
        // the loop ends without writing.
        if (!m_pModel || cell.model() != m_pModel)
            break;
        const QString text = blockText(cell.data(Qt::DisplayRole).toString(), start, end, value, m_nLength);
        // The text is made before the step, so the first cell gets the start value itself. Rising
        // from 7 gives 7, 8, 9; falling from 1 gives 1, 0, 0, as it stops at zero. A cell skipped
        // for its "*" uses up a value too.
        if (mode == Rising)
            ++value;
        else if (mode == Falling)
            value = std::max<qint64>(value - 1, 0);
        emit sendBeforeUpdate(cell.row(), cell.column(), 1);
        m_pModel->setData(m_pModel->index(cell.row(), cell.column()), text, Qt::EditRole);
        emit sendUpdate(text, -1, cell.row(), cell.column());
    }
    close();
}

void ListDefineDialog::on_btnCancel_clicked()
{
    close();
}

// The formula list of page 0, viewing and browsing on page 1.
#include "QWidgetFormula.h"

#include "CElementContainer.h"
#include "CElementTreeWidget.h"
#include "CFormula.h"
#include "CLinkageManager.h"
#include "FormulaCodes.h"
#include "QWidgetFormulaForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Counts characters of the unwrapped text. Row height and line breaks both come from this through
// breaksFor, so they agree.
const int kLineLength = 125;

// Line breaks a display text gets: one after every full 125 characters,
// none at its end; -1 for an empty text.
int breaksFor(int length)
{
    // 125 characters give 1 less 1, so no break; 126 give 1, 250 still 1 and 251 give 2.
    int breaks = length / kLineLength;
    if (length % kLineLength == 0)
        --breaks;
    return breaks;
}

} // namespace

// One line is 50 high and a further line adds 20: 126 characters make 70. An empty text gives 50
// less 20, a row of 30.
int QWidgetFormula::rowHeightFor(int displayLength)
{
    return 50 + 20 * breaksFor(displayLength);
}

QString QWidgetFormula::wrapDisplayText(const QString &text)
{
    QString wrapped = text;
    // Breaks go in from the back, so the earlier positions stay valid. For 251 characters the
    // first goes in at 250 and the second at 125.
    for (int n = breaksFor(text.length()); n > 0; --n)
        wrapped.insert(n * kLineLength, QLatin1Char('\n'));
    return wrapped;
}

void QWidgetFormula::showTypeButtons(bool example)
{
    for (QToolButton *button : {ui->btn_query, ui->btn_copy, ui->btn_new, ui->btn_dele, ui->btn_DownLoad,
                                ui->btn_UpLoad, ui->btn_DownLoad_all, ui->btn_UpLoad_all, ui->btn_Clear})
        button->setVisible(!example);
    ui->btn_newExample->setVisible(example);
}

void QWidgetFormula::radioButton_Type_clicked()
{
    if (ui->radioButton_Alarm->isChecked())
        m_uchType = m_uchAlarm;
    else if (ui->radioButton_Action->isChecked())
        m_uchType = m_uchAction;
    else if (ui->radioButton_Fault->isChecked())
        m_uchType = m_uchFault;
    else if (ui->radioButton_Mix->isChecked())
        m_uchType = MixedFormula;
    else if (ui->radioButton_Example->isChecked())
        m_uchType = ExampleFormulas;
    showTypeButtons(m_uchType == ExampleFormulas);
    startLoad();
    fillPalettes(m_uchType);
}

void QWidgetFormula::updateTypeCounts()
{
    // Without a linkage manager the hash is empty; value then yields 0 for a type, as it does for
    // a type the counts do not contain.
    const QHash<quint8, int> counts = m_pLinkageManager ? m_pLinkageManager->countByType() : QHash<quint8, int>();
    const auto label = [this, &counts](quint8 type) {
        return m_hashTypeName.value(type) + QLatin1Char('\n') + QString::number(counts.value(type));
    };
    ui->radioButton_Alarm->setText(label(m_uchAlarm));
    ui->radioButton_Fault->setText(label(m_uchFault));
    ui->radioButton_Action->setText(label(m_uchAction));
    ui->radioButton_Mix->setText(label(MixedFormula));
    int all = 0;
    for (int count : counts)
        all += count;
    ui->label_AllCount->setText(QStringLiteral("All:%1").arg(all));
}

void QWidgetFormula::fillFormulaTable()
{
    m_pTableFormula->clear();
    // With the rows in place first, fillFormulaRow fills existing rows and does not append, which
    // would also move the current cell.
    m_pTableFormula->setRowCount(m_lstFormula.size());
    QStringList headers;
    if (m_nControllerType == 240)
        headers << tr("类型") << tr("联动公式") << tr("描述");
    else
        headers << tr("等级") << tr("名称") << tr("备注") << tr("公式");
    for (int row = 0; row < m_lstFormula.size(); ++row)
        fillFormulaRow(row, m_lstFormula.at(row));
    // clear removed the header texts along with the cells, so they are set anew. Type 240 has
    // three columns and the others four, matching the cells fillFormulaRow writes.
    m_pTableFormula->setHorizontalHeaderLabels(headers);
}

void QWidgetFormula::fillFormulaRow(int row, CFormula *formula)
{
    // A row equal to the row count is allowed and appended, as for a new formula being saved; a
    // row beyond it would leave a gap and is ignored.
    if (!formula || row > m_pTableFormula->rowCount())
        return;
    if (row == m_pTableFormula->rowCount()) {
        m_pTableFormula->insertRow(row);
        m_pTableFormula->setCurrentCell(row, 0);
    }
    const QString display = m_pLinkageManager ? m_pLinkageManager->formulaDisplayText(*formula) : QString();
    // The table takes ownership of items and cell widgets, so a refilled row needs no deleting
    // here.
    auto *text = new QTableWidgetItem(wrapDisplayText(display));
    text->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A label wraps long descriptions but leaves the cell without an item, which firstSelectedRow
    // allows for.
    auto *description = new QLabel(formula->Description, m_pTableFormula);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    if (m_nControllerType == 240) {
        QString name = m_hashTypeName.value(formula->Type);
        if (formula->hasMarkedGroup())
            name += QStringLiteral("\n") + tr("已联动");
        auto *type = new QTableWidgetItem(name);
        type->setTextAlignment(Qt::AlignCenter);
        m_pTableFormula->setItem(row, 0, type);
        m_pTableFormula->setItem(row, 1, text);
        m_pTableFormula->setCellWidget(row, 2, description);
    } else {
        auto *level = new QTableWidgetItem(formula->Level == 1 ? QStringLiteral("I") : QStringLiteral("II"));
        level->setTextAlignment(Qt::AlignCenter);
        auto *title = new QLabel(formula->Title, m_pTableFormula);
        title->setWordWrap(true);
        title->setAlignment(Qt::AlignCenter);
        m_pTableFormula->setItem(row, 0, level);
        m_pTableFormula->setCellWidget(row, 1, title);
        m_pTableFormula->setCellWidget(row, 2, description);
        m_pTableFormula->setItem(row, 3, text);
    }
    // Takes the length before wrapping, since the inserted line breaks would count as characters.
    m_pTableFormula->setRowHeight(row, rowHeightFor(display.length()));
}

void QWidgetFormula::setQueryMode(bool on)
{
    // btn_query is left alone, so entering or leaving the query mode does not change whether it is
    // shown.
    ui->btn_all->setVisible(on);
    ui->btn_print->setVisible(on);
    for (QToolButton *button : {ui->btn_copy, ui->btn_dele, ui->btn_new, ui->btn_UpLoad, ui->btn_DownLoad,
                                ui->btn_UpLoad_all, ui->btn_DownLoad_all, ui->btn_Clear})
        button->setVisible(!on);
}

void QWidgetFormula::on_btn_all_clicked()
{
    startLoad();
    setQueryMode(false);
}

void QWidgetFormula::on_btn_print_clicked()
{
}

void QWidgetFormula::showFormula()
{
    if (!validIndex())
        return;
    // The page comes first, as setEditMode looks at the current page to show the browse bar. The
    // container needs its formula before rebuild.
    ui->stackedWidget->setCurrentIndex(1);
    m_pContainer->m_pFormula = m_lstFormula.at(m_nIndex);
    setEditMode(false);
    m_pContainer->rebuild();
    ui->lineEdit_title->setText(m_pContainer->m_pFormula->Title);
    ui->lineEdit_desc->setText(m_pContainer->m_pFormula->Description);
    ui->label_navi->setText(QStringLiteral("%1/%2").arg(m_nIndex + 1).arg(m_lstFormula.size()));
    ui->widget_type->hide();
    ui->widget_oper->hide();
    ui->widget_save->show();
}

void QWidgetFormula::handleCellDoubleClick(int row, int)
{
    // The list is the pool job's until the load has finished.
    if (m_bLoading)
        return;
    // Rows and list entries share one order, so the row is the index. showFormula returns early if
    // the index is not valid.
    m_nIndex = row;
    showFormula();
}

void QWidgetFormula::handleCellClick(int row, int column)
{
    handleCellDoubleClick(row, column);
}

void QWidgetFormula::slotViewFormula()
{
    if (!m_bLoading)
        showFormula();
}

void QWidgetFormula::browseTo(int index)
{
    // The callers guarantee the index; it is not checked here. The table's current cell follows,
    // so the list later stands at the formula last browsed to.
    m_nIndex = index;
    CFormula *formula = m_lstFormula.at(index);
    m_pContainer->m_pFormula = formula;
    m_pContainer->rebuild();
    ui->label_navi->setText(QStringLiteral("%1/%2").arg(m_nIndex + 1).arg(m_lstFormula.size()));
    ui->lineEdit_title->setText(formula->Title);
    ui->lineEdit_desc->setText(formula->Description);
    m_pTableFormula->setCurrentCell(m_nIndex, 0);
}

void QWidgetFormula::on_btn_prev_clicked()
{
    // An index equal to the list size is let through, as index less 1 is still the last entry; at
    // 0 there is nothing before.
    if (m_bLoading || m_nIndex <= 0 || m_nIndex > m_lstFormula.size())
        return;
    browseTo(m_nIndex - 1);
}

void QWidgetFormula::on_btn_next_clicked()
{
    if (m_bLoading || m_nIndex < 0 || m_nIndex >= m_lstFormula.size() - 1)
        return;
    browseTo(m_nIndex + 1);
}

void QWidgetFormula::on_checkBox_isExample_clicked()
{
    if (!m_bLoading && validIndex())
        m_lstFormula.at(m_nIndex)->IsExample = ui->checkBox_isExample->isChecked();
}

void QWidgetFormula::setEditMode(bool editing)
{
    if (editing) {
        ui->btn_new_2->hide();
        ui->btn_modify->hide();
        for (QToolButton *button : {ui->btn_editItem, ui->btn_deleItem, ui->btn_save, ui->btn_cancel})
            button->setVisible(!m_bReadOnly);
        m_pContainer->setEditable(!m_bReadOnly);
    } else {
        ui->btn_new_2->setVisible(!m_bReadOnly);
        ui->btn_modify->setVisible(!m_bReadOnly && m_uchType != ExampleFormulas);
        for (QToolButton *button : {ui->btn_editItem, ui->btn_deleItem, ui->btn_save, ui->btn_cancel})
            button->hide();
        m_pContainer->setEditable(false);
    }
    ui->lineEdit_title->setEnabled(editing);
    ui->lineEdit_desc->setEnabled(editing);
    ui->checkBox_isExample->hide();
    // Browsing is off while editing, so m_nIndex keeps naming the formula being edited.
    ui->widget_navi->setVisible(!editing && ui->stackedWidget->currentIndex() == 1);
    // The reload held back while editing runs once the command that ended
    // the editing has finished with the list.
    if (!editing && m_bReloadAfterEdit)
        QMetaObject::invokeMethod(this, &QWidgetFormula::reloadAfterEdit, Qt::QueuedConnection);
}

void QWidgetFormula::reloadAfterEdit()
{
    // Asked again here, because editing may have resumed since the call was queued:
    // on_btn_new_clicked ends edit mode through showFormula and starts it at once. The flag then
    // stays set for the next end of editing.
    if (!m_bReloadAfterEdit || isEditing())
        return;
    // Cleared before loading, so further queued calls return at once.
    m_bReloadAfterEdit = false;
    startLoad();
}

// Creating, changing, storing and deleting formulas in the formula editor,
// and the editing of single elements on the canvas.
#include "QWidgetFormula.h"

#include "CConfig.h"
#include "CElement.h"
#include "CElementContainer.h"
#include "CElementGraphicsItem.h"
#include "CElementScene.h"
#include "CFormula.h"
#include "CFormulaFieldCheck.h"
#include "CLinkageManager.h"
#include "CMessageSink.h"
#include "FormulaCodes.h"
#include "QProject.h"
#include "QWidgetDefineElement.h"
#include "QWidgetDefineKeyLed.h"
#include "QWidgetDefineNAC.h"
#include "QWidgetFormulaForm.h"
#include "QWidgetSetButtonNo.h"
#include "QWidgetSetTimer.h"

#include <QCheckBox>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const int kFormulaLimit = 1000;
// Between the formula's drawing and an element editor laid below it.
const int kEditorGap = 10;

} // namespace

// ---- messages -------------------------------------------------------------------

void QWidgetFormula::refuse(const QString &title, const QString &text)
{
    CMessageSink::Message message;
    message.icon = CMessageSink::Critical;
    message.title = title;
    message.text = text;
    message.buttons = QStringList{tr("OK")};
    CMessageSink::show(nullptr, message);
}

// Runs the field's text through the check. An accepted text returns at once and leaves the cursor
// alone; a refused one is replaced by the version without separators before the message appears.
void QWidgetFormula::keepSendable(QLineEdit *edit, const QString &field, const QString &text)
{
    const QString refused = CFormulaFieldCheck::refusal(field, text);
    if (refused.isEmpty())
        return;
    const QString kept = CFormulaFieldCheck::withoutSeparators(text);
    // The cursor moves left by the number of characters taken out, for example from 6 to 5 when a
    // text of 10 shrinks to 9. It is read before setText, which puts the cursor at the end.
    const int cursor = edit->cursorPosition() - (text.size() - kept.size());
    edit->setText(kept);
    edit->setCursorPosition(qMax(0, cursor));
    refuse(tr("错误"), refused);
}

// Judges the count after adding, so 999 stored formulas leave room for one more and 1000 do not.
// Without a linkage manager the answer is no as well. The message is shown here, so callers just
// return.
bool QWidgetFormula::belowFormulaLimit(int adding)
{
    if (m_pLinkageManager && m_pLinkageManager->formulaCount() + adding <= kFormulaLimit)
        return true;
    refuse(tr("提示"), tr("公式数量不能超过1000"));
    return false;
}

// ---- step rules -----------------------------------------------------------------

int QWidgetFormula::checkSteps(const CFormula *formula)
{
    // The result is 0 when the rules hold, 1 for differing zone ranges, 2 for differing steps
    // inside an input group and 3 for an output step below the largest input step.
    // saveCurrentFormula picks its message by this number, so the two must agree.
    if (!formula)
        return 0;
    int zone0 = 0;
    int zone1 = 0;
    int largestInputStep = 0;
    // Every stepped element walks the same zone range.
    const auto sameRange = [&zone0, &zone1](const CElement *element) {
        const int start = CElement::number(element->Zone0);
        if (start != zone0) {
            if (zone0 != 0)
                return false;
            zone0 = start;
        }
        const int end = CElement::number(element->Zone1);
        if (end != zone1) {
            if (zone1 != 0)
                return false;
            zone1 = end;
        }
        return true;
    };
    for (const QList<CElement *> &group : formula->Inputs) {
        int groupStep = 0;
        for (const CElement *element : group) {
            if (element->Step <= 0)
                continue;
            if (!sameRange(element))
                return 1;
            // The first stepped element sets the group's step and the others must match it. Groups
            // may differ: steps 2, 2 in one and 3 in another pass and leave 3 as the largest.
            if (element->Step != groupStep) {
                if (groupStep != 0)
                    return 2;
                groupStep = element->Step;
            }
            largestInputStep = std::max(largestInputStep, element->Step);
        }
    }
    for (const CElement *element : formula->Outputs) {
        if (element->Step <= 0)
            continue;
        if (!sameRange(element))
            return 1;
        // Needs the largest step of all groups, which is why outputs are walked after the inputs.
        // With 3 as the largest, an output step of 3 or 5 passes and 2 is refused.
        if (element->Step < largestInputStep)
            return 3;
    }
    return 0;
}

// ---- page 1 ---------------------------------------------------------------------

bool QWidgetFormula::isNewFormula() const
{
    // on_btn_new_clicked appends to the list without adding a table row. With 5 rows the new
    // formula has index 5, equal to the row count; once fillFormulaRow has inserted its row the
    // count is 6 and this turns false.
    return validIndex() && m_nIndex == m_pTableFormula->rowCount();
}

bool QWidgetFormula::isEditing() const
{
    // isHidden looks at the button's own hidden state, so the answer does not depend on whether
    // the window itself is on screen. In read-only mode setEditMode keeps the button hidden, so
    // this stays false there.
    return ui->stackedWidget->currentIndex() == 1 && !ui->btn_save->isHidden();
}

void QWidgetFormula::detachCanvas()
{
    // Clearing the scene deletes its items, so the container must not keep its pointer to the
    // relation item.
    m_pContainer->m_pFormula = nullptr;
    m_pContainer->m_pRelationItem = nullptr;
    m_pContainer->m_nElementCount = 0;
    m_pScene->clear();
}

void QWidgetFormula::showCurrentTexts()
{
    if (!validIndex())
        return;
    ui->lineEdit_title->setText(m_lstFormula.at(m_nIndex)->Title);
    ui->lineEdit_desc->setText(m_lstFormula.at(m_nIndex)->Description);
}

void QWidgetFormula::showListPage()
{
    // The page changes before setEditMode, which shows the browse buttons only while page 1 is
    // current.
    ui->stackedWidget->setCurrentIndex(0);
    detachCanvas();
    ui->widget_type->show();
    ui->widget_oper->show();
    ui->widget_save->hide();
    setEditMode(false);
}

// The new formula is the last entry of the list and has no row yet.
void QWidgetFormula::dropNewFormula()
{
    if (!isNewFormula() || m_nIndex != m_lstFormula.size() - 1)
        return;
    if (m_pContainer->m_pFormula == m_lstFormula.last())
        detachCanvas();
    delete m_lstFormula.takeLast();
}

void QWidgetFormula::restoreFromBackup()
{
    if (!validIndex() || !m_pFormulaBackup)
        return;
    // A clone goes into the list, because the list entry and m_pFormulaBackup are deleted
    // separately.
    CFormula *restored = m_pFormulaBackup->clone();
    CFormula *edited = m_lstFormula.at(m_nIndex);
    // The order matters: the list takes the restored formula, the canvas drops the edited one, and
    // only then is that one deleted. Afterwards the canvas is attached to the restored formula and
    // rebuilt.
    m_lstFormula[m_nIndex] = restored;
    if (m_pContainer->m_pFormula == edited)
        detachCanvas();
    delete edited;
    m_pContainer->m_pFormula = restored;
    m_pContainer->rebuild();
    showCurrentTexts();
}

void QWidgetFormula::on_btn_new_clicked()
{
    if (m_bLoading || !belowFormulaLimit(1))
        return;
    // The size before appending is the index of the new entry, which isNewFormula relies on.
    m_nIndex = m_lstFormula.size();
    auto *formula = new CFormula;
    formula->Type = m_uchType;
    m_lstFormula.append(formula);
    // showFormula leaves the formula in viewing mode; the modify step then makes the backup and
    // turns editing on.
    showFormula();
    on_btn_modify_clicked();
}

void QWidgetFormula::on_btn_new_2_clicked()
{
    if (m_uchType == ExampleFormulas)
        on_btn_newExample_clicked();
    else
        on_btn_new_clicked();
}

void QWidgetFormula::on_btn_modify_clicked()
{
    if (m_bLoading || !validIndex())
        return;
    // One backup is kept at a time. It is taken before editing is enabled, so cancel and Back can
    // return to the state the formula had here.
    delete m_pFormulaBackup;
    m_pFormulaBackup = m_lstFormula.at(m_nIndex)->clone();
    ui->checkBox_isExample->setChecked(false);
    setEditMode(true);
    m_pContainer->rebuild();
}

QWidgetFormula::SaveResult QWidgetFormula::saveCurrentFormula()
{
    // Checks come first, then the store, then the table row. Refused leaves the edit mode as it
    // is, Incomplete reports missing inputs or outputs, and Saved is returned only after the store
    // has accepted the formula.
    if (m_bLoading || !validIndex() || !m_pLinkageManager)
        return Refused;
    CFormula *formula = m_lstFormula.at(m_nIndex);
    const bool isNew = isNewFormula();
    if (formula->Inputs.isEmpty() || formula->Outputs.isEmpty()) {
        if (isNew)
            dropNewFormula();
        return Incomplete;
    }
    const int rule = checkSteps(formula);
    if (rule != 0) {
        static const char *const messages[] = {QT_TR_NOOP("带步长元素区范围必须一致!"),
                                               QT_TR_NOOP("与关系元素步长必须一致!"),
                                               QT_TR_NOOP("输出元素步长不能小于输入元素步长!")};
        refuse(tr("错误"), tr(messages[rule - 1]));
        return Refused;
    }
    const QString title = ui->lineEdit_title->text().trimmed();
    const QString description = ui->lineEdit_desc->text().trimmed();
    QString refused = CFormulaFieldCheck::refusal(CFormulaFieldCheck::titleField(), title);
    if (refused.isEmpty())
        refused = CFormulaFieldCheck::refusal(CFormulaFieldCheck::descriptionField(), description);
    if (!refused.isEmpty()) {
        refuse(tr("错误"), refused);
        return Refused;
    }
    formula->Title = title;
    formula->Description = description;
    // A refused write leaves the database as it was: the list keeps showing
    // that, and the editing goes on so the operator can retry or cancel.
    if (isNew) {
        const int id = m_pLinkageManager->insertFormula(*formula);
        if (id < 0) {
            refuse(tr("错误"), tr("联动公式保存失败!"));
            return Refused;
        }
        formula->Id = id;
        updateTypeCounts();
    } else {
        const bool stored = m_uchType == ExampleFormulas ? m_pLinkageManager->updateExampleFormula(*formula)
                                                          : m_pLinkageManager->updateFormula(*formula);
        if (!stored) {
            refuse(tr("错误"), tr("联动公式保存失败!"));
            return Refused;
        }
    }
    // For a new formula the index equals the row count, so this call appends the row and ends its
    // state as new.
    fillFormulaRow(m_nIndex, formula);
    setEditMode(false);
    m_pContainer->rebuild();
    return Saved;
}

void QWidgetFormula::on_btn_save_clicked()
{
    // Asked before saving, because a save that stores or drops the formula changes the answer.
    const bool wasNew = isNewFormula();
    // A new formula without inputs or outputs is dropped; the canvas must
    // not keep it, so the list is shown as Back shows it.
    if (saveCurrentFormula() == Incomplete && wasNew)
        showListPage();
}

void QWidgetFormula::on_btn_cancel_clicked()
{
    if (m_bLoading)
        return;
    // Editing ends first, so on_btnBack_clicked below finds isEditing false and goes to the list
    // without trying to save the dropped formula.
    setEditMode(false);
    if (isNewFormula()) {
        dropNewFormula();
        on_btnBack_clicked();
        return;
    }
    // Also a stored formula without input groups comes back as it was.
    restoreFromBackup();
}

void QWidgetFormula::on_btnBack_clicked()
{
    if (m_bLoading)
        return;
    // On the list page Back closes the window; on the formula page it first saves running edits
    // and stays there when the save is refused.
    if (ui->stackedWidget->currentIndex() == 0) {
        close();
        return;
    }
    if (isEditing()) {
        const SaveResult result = saveCurrentFormula();
        if (result == Refused)
            return;
        // A stored formula that cannot be stored as edited is left as the
        // database holds it.
        if (result == Incomplete && validIndex())
            restoreFromBackup();
    }
    showListPage();
}

int QWidgetFormula::firstSelectedRow() const
{
    // selectedItems reports only cells that have an item. Cells filled with a label widget have
    // none, so a selection made of those falls back to selectedRows; -1 means nothing is selected.
    const QList<QTableWidgetItem *> items = m_pTableFormula->selectedItems();
    if (!items.isEmpty())
        return items.first()->row();
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void QWidgetFormula::on_btn_dele_clicked()
{
    if (m_bLoading || !m_pLinkageManager || ui->stackedWidget->currentIndex() != 0 || m_lstFormula.isEmpty())
        return;
    QList<int> rows;
    for (int row : selectedRows()) {
        if (!rows.contains(row))
            rows.append(row);
    }
    if (rows.isEmpty() || !ask(tr("确定删除?")))
        return;
    QList<int> deleted;
    bool failed = false;
    // The store is asked first while list and table stay untouched, so the row numbers remain
    // valid through the whole loop.
    for (int row : qAsConst(rows)) {
        const CFormula &formula = *m_lstFormula.at(row);
        const bool done = m_uchType == ExampleFormulas ? m_pLinkageManager->deleteExample(formula)
                                                       : m_pLinkageManager->deleteFormula(formula);
        // A formula the store kept stays listed.
        if (done)
            deleted.append(row);
        else
            failed = true;
    }
    // Rows are removed from the highest down. For rows 1 and 3, taking 1 first would move the
    // other formula to 2; taking 3 first leaves 1 in place.
    std::sort(deleted.begin(), deleted.end(), std::greater<int>());
    for (int row : qAsConst(deleted)) {
        m_pTableFormula->removeRow(row);
        if (m_pContainer->m_pFormula == m_lstFormula.at(row))
            detachCanvas();
        delete m_lstFormula.takeAt(row);
    }
    updateTypeCounts();
    if (failed)
        refuse(tr("错误"), tr("联动公式删除失败!"));
}

void QWidgetFormula::on_btn_newExample_clicked()
{
    if (m_bLoading || m_uchType != ExampleFormulas || !m_pLinkageManager)
        return;
    const QStringList range = m_pProject ? m_pProject->zoneNumberRange() : QStringList();
    // value returns an empty string for a missing entry, and an empty bound leaves the elements'
    // own zones unchanged in the lambda below.
    const QString lowest = range.value(0);
    const QString highest = range.value(1);
    const CFormula *source = nullptr;
    if (ui->stackedWidget->currentIndex() == 1) {
        if (validIndex())
            source = m_lstFormula.at(m_nIndex);
    } else if (!m_lstFormula.isEmpty()) {
        const int row = firstSelectedRow();
        if (row >= 0 && row < m_lstFormula.size())
            source = m_lstFormula.at(row);
    }
    // Creating refuses to go beyond the controller's limit, whatever the source.
    if (!source || !belowFormulaLimit(1))
        return;
    // The work is done on a clone, so the example stays as it is. The unique_ptr frees the clone
    // on every way out, as it is not added to m_lstFormula.
    std::unique_ptr<CFormula> formula(source->clone());
    const auto spread = [&lowest, &highest](CElement *element) {
        if (element->Step <= 0)
            return;
        if (!lowest.isEmpty())
            element->Zone0 = lowest;
        if (!highest.isEmpty())
            element->Zone1 = highest;
    };
    for (const QList<CElement *> &group : qAsConst(formula->Inputs))
        std::for_each(group.begin(), group.end(), spread);
    std::for_each(formula->Outputs.begin(), formula->Outputs.end(), spread);
    if (m_pLinkageManager->insertFormula(*formula) < 0) {
        refuse(tr("错误"), tr("联动公式保存失败!"));
        return;
    }
    updateTypeCounts();
    CMessageSink::Message message;
    message.icon = CMessageSink::Warning;
    message.title = tr("提示");
    message.text = tr("由示例新建完成，已保存到真实联动公式中");
    message.buttons = QStringList{tr("Yes")};
    CMessageSink::show(nullptr, message);
}

// ---- single elements ------------------------------------------------------------

QWidgetFormula::ElementEditor QWidgetFormula::elementEditorFor(int kind, int controllerType)
{
    // Controller type 250 uses the general editor for kinds that have a special one elsewhere:
    // ZcpButton gives DefineElement there and DefineKeyLed on other types. InputPoint, Reset and
    // SelfCheck get no editor on either path.
    if (kind < ZcpButton || controllerType == 250) {
        if (kind == InputPoint || kind == Reset || kind == SelfCheck)
            return NoEditor;
        return DefineElement;
    }
    switch (kind) {
    case ZcpButton:
    case ZcpLed:
        return DefineKeyLed;
    case IndicatorButton:
        return SetButtonNo;
    case Nac1:
    case Nac2:
    case FireRelay:
        return DefineNAC;
    case Timer:
        return SetTimer;
    default:
        return NoEditor;
    }
}

void QWidgetFormula::handleElementEdit(CElement *element, bool isNew)
{
    // Outside editing a change would never be stored.
    if (!element || m_bLoading || !isEditing())
        return;
    const int kind = element->DevType;
    if (kind == InputPoint || kind == Reset || kind == SelfCheck)
        return;
    m_pElement = element;
    // Only an editor that opened gives the buttons back through sendOk.
    if (!openElementEditor(element))
        return;
    // Back, the save row and the pages stay disabled while the editor is open, so the formula
    // cannot be saved or left through them in the meantime.
    ui->btnBack->setEnabled(false);
    ui->widget_save->setEnabled(false);
    ui->stackedWidget->setEnabled(false);
    m_bNewElement = isNew;
}

void QWidgetFormula::on_btn_editItem_clicked()
{
    const QList<QGraphicsItem *> selected = m_pScene->selectedItems();
    for (QGraphicsItem *item : selected) {
        if (auto *box = dynamic_cast<CElementGraphicsItem *>(item)) {
            handleElementEdit(box->m_pElement, false);
            break;
        }
    }
    m_bNewElement = false;
}

void QWidgetFormula::on_btn_deleItem_clicked()
{
    m_pContainer->deleteSelected();
}

void QWidgetFormula::handleElementEditOk(bool ok)
{
    CElement *element = m_pElement;
    if (element) {
        const int kind = element->DevType;
        const bool device = kind < ZcpButton;
        if (ok) {
            // The first accepted zone becomes the canvas's default; a default already set is kept.
            // Outside type 250 only kinds below ZcpButton provide it.
            const bool takesDefaultZone = m_nControllerType == 250 || device;
            if (takesDefaultZone && m_pContainer->m_strDefaultZone.isEmpty() && !element->Zone0.isEmpty())
                m_pContainer->m_strDefaultZone = element->Zone0;
        } else {
            // Cancelling the editor of a freshly dropped element takes it away again.
            const bool noZone = element->Zone0 == QLatin1String(" ");
            // A zone of a single space counts as no zone. On type 250 that alone removes the
            // element on cancel; on others it counts for devices, while ZcpButton and ZcpLed are
            // judged by zone 0 and a new element goes in any case.
            bool drop = noZone;
            if (m_nControllerType != 250) {
                drop = (device && noZone)
                       || ((kind == ZcpButton || kind == ZcpLed) && element->Zone0 == QLatin1String("0"))
                       || m_bNewElement;
            }
            if (drop)
                m_pContainer->deleteSelected();
        }
    }
    m_pElement = nullptr;
    ui->btnBack->setEnabled(true);
    ui->widget_save->setEnabled(true);
    ui->stackedWidget->setEnabled(true);
}

namespace {

// Element editors are made on first use and kept; each keeps its first place.
template <class Editor>
Editor *elementEditor(Editor *&editor, QWidgetFormula *window, int x, int below)
{
    // The pointer is passed by reference, so the editor made here fills the window's member.
    // Connecting only on creation makes one sendOk run the handler once.
    if (!editor) {
        editor = new Editor(window);
        QObject::connect(editor, &Editor::sendOk, window, &QWidgetFormula::handleElementEditOk);
        editor->move(x, window->y() + below);
    }
    return editor;
}

} // namespace

bool QWidgetFormula::openElementEditor(CElement *element)
{
    if (!element)
        return false;
    switch (elementEditorFor(element->DevType, m_nControllerType)) {
    case NoEditor:
        return false;
    case DefineKeyLed:
        elementEditor(m_pDefineKeyLed, this, 200, 50)->setElement(element);
        return showElementEditor(m_pDefineKeyLed);
    case SetButtonNo:
        elementEditor(m_pSetButtonNo, this, 200, 50)->setElement(element);
        return showElementEditor(m_pSetButtonNo);
    case DefineNAC:
        elementEditor(m_pDefineNAC, this, 150, 42)->setElement(element);
        return showElementEditor(m_pDefineNAC);
    case SetTimer:
        elementEditor(m_pSetTimer, this, 200, 50)->setElement(element);
        return showElementEditor(m_pSetTimer);
    case DefineElement:
        break;
    }
    elementEditor(m_pDefineElement, this, 150, 50)->setElement(element, m_uchType);
    // A stepped input fixes the zone range and step the element may take.
    if (validIndex()) {
        // The first stepped input in group order is enough, because checkSteps demands one range
        // for the stepped elements. The flag carries the break out of the inner loop to the outer
        // one.
        bool found = false;
        for (const QList<CElement *> &group : qAsConst(m_lstFormula.at(m_nIndex)->Inputs)) {
            for (const CElement *input : group) {
                if (input->Step > 0) {
                    m_pDefineElement->setContext(CElement::number(input->Zone0), CElement::number(input->Zone1),
                                                 input->Step);
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
    }
    return showElementEditor(m_pDefineElement);
}

bool QWidgetFormula::showElementEditor(QWidget *panel)
{
    panel->showNormal();
    // The panel lies over the canvas; placed where it was made it would hide
    // the formula's drawing, which the operator edits the element of.  It
    // goes below the drawing, as far as the window allows.
    const QRectF drawn = m_pScene->itemsBoundingRect();
    if (!drawn.isEmpty()) {
        const QPoint below = m_pContainer->viewport()->mapTo(this, m_pContainer->mapFromScene(drawn.bottomLeft()));
        // In a window 840 high with a panel of 400, a drawing ending at 300 gives 310; one ending
        // at 600 is held at 440, so the panel's lower edge stays inside.
        const int y = qMin(below.y() + kEditorGap, height() - panel->height());
        if (y > panel->y())
            panel->move(panel->x(), y);
    }
    return true;
}

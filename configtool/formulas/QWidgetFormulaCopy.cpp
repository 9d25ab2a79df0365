// Copying a formula of the list from zone to zone.
#include "QWidgetFormula.h"

#include "CFormula.h"
#include "CLinkageManager.h"
#include "QWidgetCopyFormula.h"
#include "QWidgetFormulaForm.h"

#include <QStackedWidget>
#include <QTableWidget>

// Copies the selected formula through a panel and adds the results to the store, the list and the
// table. The button slot opens the panel for the first selected row and disables the page beneath
// it; handleCopyOk takes the panel's answer and enables the page again. Neither acts while a load
// is running, since the pool job owns the list then.
void QWidgetFormula::on_btn_copy_clicked()
{
    if (m_bLoading || ui->stackedWidget->currentIndex() != 0 || m_lstFormula.isEmpty())
        return;
    const int row = firstSelectedRow();
    if (row < 0 || row >= m_lstFormula.size())
        return;
    // The last panel was only hidden, because handleCopyOk runs from that panel's own signal; it
    // is freed here instead.
    delete m_pCopyFormula;
    m_pCopyFormula = new QWidgetCopyFormula(this, m_lstFormula.at(row));
    connect(m_pCopyFormula, &QWidgetCopyFormula::sendOk, this, &QWidgetFormula::handleCopyOk);
    m_pCopyFormula->move(200, 60);
    m_pCopyFormula->showNormal();
    m_pTableFormula->setEnabled(false);
    ui->widget_oper->setEnabled(false);
}

void QWidgetFormula::handleCopyOk(bool ok)
{
    if (!m_pCopyFormula || m_bLoading)
        return;
    if (ok) {
        QList<CFormula *> copies = m_pCopyFormula->cloneList();
        if (!m_pLinkageManager || !belowFormulaLimit(copies.size())) {
            // The operator may lower the count or cancel: the panel stays.
            qDeleteAll(copies);
            return;
        }
        // The copies of one OK land together: when one cannot be stored,
        // those stored before it are taken out again.
        QList<CFormula *> stored;
        bool failed = false;
        for (CFormula *copy : qAsConst(copies)) {
            const int id = m_pLinkageManager->insertFormula(*copy);
            if (id < 0) {
                failed = true;
                break;
            }
            copy->Id = id;
            stored.append(copy);
        }
        if (failed) {
            // A copy whose removal fails is still in the store, so it is kept and listed. With
            // three copies where the third insert fails and the first cannot be removed, the
            // second and third are freed and one row is added.
            QList<CFormula *> kept;
            for (CFormula *copy : qAsConst(stored)) {
                if (!m_pLinkageManager->deleteFormula(*copy))
                    kept.append(copy);
            }
            for (CFormula *copy : qAsConst(copies)) {
                if (!kept.contains(copy))
                    delete copy;
            }
            copies = kept;
        }
        for (CFormula *copy : qAsConst(copies)) {
            // Row and list entry are added together because a row number is used directly as the
            // index into m_lstFormula.
            fillFormulaRow(m_pTableFormula->rowCount(), copy);
            m_lstFormula.append(copy);
        }
        updateTypeCounts();
        if (failed)
            refuse(tr("错误"), tr("联动公式复制失败!"));
    }
    m_pCopyFormula->hide();
    m_pTableFormula->setEnabled(true);
    ui->widget_oper->setEnabled(true);
    m_pTableFormula->setFocus();
}

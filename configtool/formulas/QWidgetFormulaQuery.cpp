// The query for the formulas that react to one device.
#include "QWidgetFormula.h"

#include "CFormula.h"
#include "CLinkageManager.h"
#include "QWidgetFormulaForm.h"
#include "QWidgetQueryFormula.h"

#include <QTableWidget>

void QWidgetFormula::on_btn_query_clicked()
{
    if (m_bLoading)
        return;
    delete m_pQueryFormula;
    m_pQueryFormula = new QWidgetQueryFormula(this);
    connect(m_pQueryFormula, &QWidgetQueryFormula::sendOk, this, &QWidgetFormula::handleQueryOk);
    m_pQueryFormula->move(200, 60);
    m_pQueryFormula->showNormal();
    m_pTableFormula->setEnabled(false);
    ui->widget_oper->setEnabled(false);
}

void QWidgetFormula::handleQueryOk(bool ok)
{
    if (!m_pQueryFormula || m_bLoading)
        return;
    if (ok && m_pLinkageManager) {
        // Without a zone and a device number there is no address to search
        // for: nothing is found rather than a misread address.
        QMap<int, CFormula *> found;
        if (m_pQueryFormula->hasDeviceAddress())
            found = m_pLinkageManager->findFormulas(m_uchType, m_pQueryFormula->conditionText(), true);
        freeFormulas();
        m_lstFormula = found.values();
        fillFormulaTable();
        QStringList positions;
        for (int position : found.keys())
            positions.append(QString::number(position));
        m_pTableFormula->setVerticalHeaderLabels(positions);
        setQueryMode(true);
    }
    m_pQueryFormula->hide();
    m_pTableFormula->setEnabled(true);
    ui->widget_oper->setEnabled(true);
}

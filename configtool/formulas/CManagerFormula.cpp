#include "CManagerFormula.h"

CManagerFormula::CManagerFormula(int controllerId)
    : CManager(nullptr), m_nControllerId(controllerId)
{
}

void CManagerFormula::receiveEvent(QVariant event)
{
    // Only records received from the controller; downloads and requests
    // belong to other managers.
    if (event.value<CEvent>().m_nCommand == 9)
        emit sendFormulaEvent(event);
}

void CManagerFormula::DataSubmit()
{
}

#pragma once

#include "CManager.h"

// The formula manager of one controller: it passes the formula records the
// controller sends back on to whoever listens (the formula window) and
// nothing else.
class CManagerFormula : public CManager
{
public:
    static const int Kind = BranchFormula;

    explicit CManagerFormula(int controllerId);

    int controllerId() const { return m_nControllerId; }

    void receiveEvent(QVariant event) override;
    void DataSubmit() override;

private:
    int m_nControllerId = 0;
};

#pragma once

#include "CFormulaSource.h"

#include <functional>

// The formulas of a controller read from its FormulaInfo_<n> table of the
// project database, in Id order.  The code text of a formula is made from
// its input and output rows by the encoder the caller gives.
class CFormulaTableSource : public CFormulaSource
{
public:
    using Encoder = std::function<QString(int controllerId, int formulaId)>;

    explicit CFormulaTableSource(Encoder encoder);

    bool readFormulas(int controllerId, QList<CFormulaRecord> *formulas, QString *problem) override;

private:
    Encoder m_encoder;
};

#pragma once

#include <QList>
#include <QString>

// One linkage formula as a controller download needs it: the values of its
// FormulaInfo row and its code text (inputs, "=" or "><=", outputs).
struct CFormulaRecord
{
    int Id = 0;
    int ControllerId = 0;
    int Type = 0;
    int Level = 0;
    int Lifetime = 0;
    QString Title;
    QString Description;
    QString Code;
};

// Where the controller manager takes the formulas of a download from.  The
// formula store of the linkage editor answers it with its own formulas and
// encoder; CFormulaTableSource reads the project's formula tables.
class CFormulaSource
{
public:
    virtual ~CFormulaSource() = default;

    // The formulas of the controller in the order they are sent; false when
    // they cannot be read, which ends the download.
    virtual bool readFormulas(int controllerId, QList<CFormulaRecord> *formulas, QString *problem) = 0;
};

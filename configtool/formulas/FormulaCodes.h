#pragma once

#include <QtGlobal>

// Element kinds of the DevType column: device types of the catalogue below
// 900, the panel, button and system items from 900 on.
enum FormulaElementKind : int {
    FireDevice1 = 800,
    FireDevice2 = 801,
    ZcpButton = 900,
    ZcpLed = 901,
    IndicatorButton = 902,
    InputPoint = 903,
    Nac1 = 904,
    Nac2 = 905,
    FireRelay = 906,
    Reset = 950,
    SelfCheck = 951,
    Timer = 960
};

// Formula types that do not depend on the controller family.
enum FormulaTypeCode : int {
    MixedFormula = 100,
    // readFormulas' argument for the sample set shared by all controllers
    ExampleFormulas = 200
};

// Element states that do not depend on the controller family.
enum FormulaElementState : int {
    NoState = 0,
    LedFlashing = 1,
    LedSteady = 2,
    ResetState = 11,
    KeyState = 40,
    TimerState = 48,
    IndicatorState = 51,
    AlarmDisabled = 55,
    OutputStop = 6,
    OutputDelayedStart = 7,
    OutputRelease = 8,
    OutputIsolate = 9
};

// The event codes of one controller family: the Orvx series (240) and the
// KorSeries number fault, start and self-check differently.
struct CFormulaCodes
{
    int controllerType = 250;
    quint8 alarm = 1;
    quint8 supervise = 2;
    quint8 fault = 7;
    quint8 action = 6;
    quint8 start = 4;
    quint8 selfCheck = 16;
    // digits of a device type number in the readable text
    int typeWidth = 3;

    static CFormulaCodes forControllerType(int type)
    {
        CFormulaCodes codes;
        codes.controllerType = type;
        if (type == 240) {
            codes.fault = 3;
            codes.start = 8;
            codes.selfCheck = 12;
            codes.typeWidth = 2;
        }
        return codes;
    }
};

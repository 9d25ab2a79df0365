// The project's record lookups of the hand-key panels live with the panels,
// which are built on the project library.
#include "CGlobal.h"
#include "HandKeyPanel.h"
#include "QProject.h"

CHandKey *QProject::handKey(quint8 panelNo, quint8 number) const
{
    const HandKeyPanel *panel = handKeyPanels(CGlobal::instance()->selectedControllerId()).value(panelNo);
    return panel ? panel->key(number) : nullptr;
}

CHandKey *QProject::handKeyLed(quint8 panelNo, quint8 number) const
{
    const HandKeyPanel *panel = handKeyPanels(CGlobal::instance()->selectedControllerId()).value(panelNo);
    return panel ? panel->led(number) : nullptr;
}

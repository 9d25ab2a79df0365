#pragma once

class CRightsConfirm;
class QWidget;

// Leaving the client.  The operator proves the rights (the access code with
// the Chinese interface, kind 1 with the English one) and confirms; in kiosk
// mode the machine is then asked to power off.
class CClientExit
{
public:
    // False when the rights were refused or the operator did not confirm.
    static bool ask(CRightsConfirm &rights, QWidget *window);
    // Whether leaving ends with the power-off request, given who confirmed.
    static bool needsShutdown(bool monitorMode, const CRightsConfirm &rights);
};

/*
 * Starts a controller with no project, id 0 and empty texts.
 */
#include "CManagerController.h"

CManagerController::CManagerController(QObject *parent)
    : QObject(parent)
{
}

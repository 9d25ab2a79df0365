#pragma once

#include <QString>

class CManagerController;

// One controller object of the open project, as the project itself uses it:
// its number and the names the controller list shows.  The objects are the
// controller managers, which live in a library built on this one; the program
// registers their factory with the project (QProject::setControllerFactory)
// before it opens one, and the project hands them on as those managers.
class CProjectController
{
public:
    virtual ~CProjectController() = default;

    // The object as the controller manager the project's callers work with.
    virtual CManagerController *asManager() = 0;

    virtual int controllerId() const = 0;
    virtual void setControllerId(int controllerId) = 0;
    virtual QString displayName() const = 0;
    virtual void setDisplayName(const QString &name) = 0;
    virtual QString description() const = 0;
};

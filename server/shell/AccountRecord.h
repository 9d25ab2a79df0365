#pragma once

#include <QString>

// One client user account as the server window keeps it.  The client link
// checks logins against the same fields; the window owns the records.
struct AccountRecord
{
    QString sequenceTag;
    QString userName;
    QString userType;
    QString password;
    bool loggedIn = false;
    bool loginActive = false;
};

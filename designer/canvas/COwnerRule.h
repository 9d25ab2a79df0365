#pragma once

#include <QStringList>

class CItemView;

// Colours and tooltips a zone's or folder's tree node by its owner user.
class COwnerRule
{
public:
    static void apply(CItemView *item);
    // User names of the server's "LoginInfo/Users" value that may own zones.
    static QStringList ownerCandidates(const QString &usersValue);
};

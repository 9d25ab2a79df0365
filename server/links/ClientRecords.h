#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>

// The user record of "Login" and "LogOut" messages.
struct UserInfo
{
    QString m_strUserName;
    QString m_strPassword;
    qint32 m_nUserType = 0;
    QString m_strClientAddress = QStringLiteral("127.0.0.1");
    QString m_strReserve;

    // The record a variant holds, or what it converts to, else a default one.
    static UserInfo fromVariant(const QVariant &variant);
    static int registerType();
};

Q_DECLARE_METATYPE(UserInfo)

// One account monitoring clients log in with.  The server window owns the
// records; the client link reads them and follows the two flags.
struct ClientAccount
{
    QString m_strMark;
    QString m_strUserName;
    // "Remote" accounts log in only from other machines, the others only
    // from the server machine itself.
    QString m_strUserType;
    QString m_strPassword;
    QString m_strReserve1;
    QString m_strReserve2;
    bool m_bOnline = false;
    bool m_bLoggedIn = false;
};

extern QHash<QString, ClientAccount *> clientAccounts;

#pragma once

#include <QString>
#include <functional>

class CUserLogin;
class QSettings;
class QWidget;

// Whether the operator in front of the client may do what was asked.  Kind 2
// accepts only the access code typed as name and password; kind 1 also
// accepts the logged-in system user and, with the Chinese interface, a duty
// user.  The timed confirmation asks with kind 1 and then lets guarded
// actions pass for 180 s after the last one.  A dialog that accepted itself
// because nobody answered grants nothing.
class CRightsConfirm
{
public:
    static constexpr qint64 ConfirmWindowMs = 180000;

    // The session of the login gives the server address and system user.
    CRightsConfirm(QWidget *window, QSettings *settings, const CUserLogin *session);

    // Monotonic milliseconds; tests move it by hand.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    bool checkUserRights(int kind);
    bool confirmUserRights();
    bool isConfirmed() const { return m_bConfirmed; }

    // The access code is a setting of config.ini kept as a salted hash (its
    // default "119" too, until it is changed); a clear value found there is
    // replaced by its hash on first use. Typed as name and password.
    bool isAccessCode(const QString &name, const QString &password);
    // Whether the last granted confirmation was given with the access code.
    bool lastGrantByAccessCode() const { return m_bLastByAccessCode; }

    // Refusals in a row before each further attempt must wait, and the first
    // wait; every further refusal doubles it.
    static constexpr int FreeAttempts = 3;
    static constexpr qint64 FirstWaitMs = 5000;
    qint64 waitMs() const;

private:
    bool acceptsKind1(const QString &name, const QString &password);
    void refuse(const QString &text) const;
    void noteRefusal(int kind, const QString &name);
    bool isKnownUser(const QString &name) const;
    QString storedAccessCode();

    QWidget *m_pWindow = nullptr;
    QSettings *m_pSettings = nullptr;
    const CUserLogin *m_pSession = nullptr;
    std::function<qint64()> m_clock;
    bool m_bConfirmed = false;
    qint64 m_nDeadlineMs = 0;
    int m_nRefusals = 0;
    qint64 m_nNextAttemptMs = 0;
    bool m_bLastByAccessCode = false;
};

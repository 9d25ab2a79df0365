// Compiled only into the monitoring client's test build (see this folder's
// CMakeLists.txt): with ZYN_LOGIN_USER set, every login dialog is answered
// with that user and ZYN_LOGIN_PASSWORD, as an operator at the keyboard
// would, so a started client logs in without anybody at the screen.
#include "CUserLogin.h"

#include <QtGlobal>

namespace {

bool installLoginAnswer()
{
    const QString user = qEnvironmentVariable("ZYN_LOGIN_USER");
    if (user.isEmpty())
        return false;
    const QString password = qEnvironmentVariable("ZYN_LOGIN_PASSWORD");
    CUserLogin::setDefaultPrompt([user, password](int, const QString &serverAddress, const QString &,
                                                  const QString &, QWidget *) {
        LoginAnswer answer;
        answer.accepted = true;
        answer.userName = user;
        answer.password = password;
        answer.serverAddress = serverAddress;
        return answer;
    });
    return true;
}

const bool loginAnswerInstalled = installLoginAnswer();

} // namespace

#pragma once

// Message boxes answered as a person answers them: the box that shows is
// read, and its button of the given text is clicked with the mouse.
#include "CommandClicks.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>

#include <memory>

namespace BoxAnswers {

struct Answer
{
    bool shown = false;
    QString text;
};

// Arms the answer to the next message box; arm it before the step that
// shows the box.  A box without the button is closed unanswered, with a
// warning, so a test never hangs on it.
inline std::shared_ptr<Answer> answerNextBox(QObject *context, const QString &button, int timeoutMs = 20000)
{
    auto answer = std::make_shared<Answer>();
    CommandClicks::whenModal<QMessageBox>(
        context,
        [answer, button](QMessageBox *box) {
            answer->shown = true;
            answer->text = box->text();
            const QList<QAbstractButton *> buttons = box->buttons();
            for (QAbstractButton *candidate : buttons) {
                if (CommandClicks::plain(candidate->text()) == button) {
                    QTest::mouseClick(candidate, Qt::LeftButton);
                    return;
                }
            }
            qWarning() << "box" << box->text() << "offers no button" << button;
            box->reject();
        },
        timeoutMs);
    return answer;
}

} // namespace BoxAnswers

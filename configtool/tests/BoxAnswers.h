#pragma once

// Message boxes answered as a person answers them: the box that shows is
// read, and its button of the given text is clicked with the mouse.
#include "CommandClicks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QMessageBox>
#include <QtTest>

#include <functional>
#include <memory>

namespace BoxAnswers {

struct Answer
{
    bool shown = false;
    QString text;
    // Whether the box showed while a step marked by StepInProgress ran:
    // a box asked from inside an editor's own key handling, say.
    bool duringStep = false;
};

inline bool &stepRunning()
{
    static bool running = false;
    return running;
}

// Marks a step (one key on a cell editor) while it runs.
struct StepInProgress
{
    StepInProgress() { stepRunning() = true; }
    ~StepInProgress() { stepRunning() = false; }
    StepInProgress(const StepInProgress &) = delete;
    StepInProgress &operator=(const StepInProgress &) = delete;
};

// One arrow key in the cell's list editor, as a person steps a list
// once: the entry is taken at once.  False when no editor opens, or
// when the editor is freed while its own key is still being handled.
inline bool stepCellOnce(QAbstractItemView *table, int row, int column, Qt::Key key)
{
    const QModelIndex cell = table->model()->index(row, column);
    const QPoint at = table->visualRect(cell).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    auto *combo = qobject_cast<QComboBox *>(table->indexWidget(cell));
    if (!combo)
        return false;
    bool freedInUse = false;
    const QMetaObject::Connection watch =
        QObject::connect(combo, &QObject::destroyed, [&freedInUse] { freedInUse = true; });
    {
        const StepInProgress step;
        QTest::keyClick(combo, key);
    }
    if (!freedInUse)
        QObject::disconnect(watch);
    if (freedInUse)
        qWarning() << "the cell editor was freed while its key was handled";
    return !freedInUse;
}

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
            answer->duringStep = stepRunning();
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

// Arms the answer to the next message box given with a key on the box:
// Return takes its default button, Escape its way out.
inline std::shared_ptr<Answer> answerNextBoxWithKey(QObject *context, Qt::Key key, int timeoutMs = 20000)
{
    auto answer = std::make_shared<Answer>();
    CommandClicks::whenModal<QMessageBox>(
        context,
        [answer, key](QMessageBox *box) {
            answer->shown = true;
            answer->text = box->text();
            answer->duringStep = stepRunning();
            // A box that ignores the key is closed unanswered, with a
            // warning, so a test never hangs on it.
            QTimer::singleShot(3000, box, [box, key] {
                qWarning() << "box" << box->text() << "ignored key" << key;
                box->done(0);
            });
            QTest::keyClick(box, key);
        },
        timeoutMs);
    return answer;
}

// Arms the answer to the box whose text starts so: the boxes before it
// (the question that starts a download, say) are left to their own answers.
inline std::shared_ptr<Answer> answerBoxStartingWith(QObject *context, const QString &start, const QString &button,
                                                     int timeoutMs = 20000)
{
    auto answer = std::make_shared<Answer>();
    CommandClicks::whenModalWidget(
        context,
        [answer, start, button](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box || !box->text().startsWith(start))
                return false;
            answer->shown = true;
            answer->text = box->text();
            for (QAbstractButton *candidate : box->buttons()) {
                if (CommandClicks::plain(candidate->text()) == button) {
                    QTest::mouseClick(candidate, Qt::LeftButton);
                    return true;
                }
            }
            qWarning() << "box" << box->text() << "offers no button" << button;
            box->reject();
            return true;
        },
        timeoutMs);
    return answer;
}

// Arms the acceptance (its default way out, as Return gives it) of the box
// whose text the test picks: the boxes before it are left to their own answers.
inline std::shared_ptr<Answer> acceptBoxWhere(QObject *context, const std::function<bool(const QString &)> &picks,
                                              int timeoutMs = 20000)
{
    auto answer = std::make_shared<Answer>();
    CommandClicks::whenModalWidget(
        context,
        [answer, picks](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box || !picks(box->text()))
                return false;
            answer->shown = true;
            answer->text = box->text();
            box->accept();
            return true;
        },
        timeoutMs);
    return answer;
}

// Every way a person answers a question: either button clicked, Return,
// Escape; each with whether it says yes when the question's default is no.
// The rows start with the given leading columns, if any.
template <typename... Lead>
inline void addAnswerRows(const char *question, const Lead &...lead)
{
    static const struct
    {
        const char *way;
        bool yes;
    } ways[] = {{"否 clicked", false}, {"是 clicked", true}, {"Return", false}, {"Escape", false}};
    for (const auto &way : ways) {
        QTestData &row = QTest::newRow(qPrintable(QString::fromUtf8(question) + QStringLiteral(", ")
                                                  + QString::fromUtf8(way.way)));
        (void)std::initializer_list<int>{(row << lead, 0)...};
        row << QString::fromUtf8(way.way).section(QLatin1Char(' '), 0, 0) << way.yes;
    }
}

// Arms the closing of the next message box, as its title bar's close
// button closes it: the window system asks the box to close.
inline std::shared_ptr<Answer> closeNextBox(QObject *context, int timeoutMs = 20000)
{
    auto answer = std::make_shared<Answer>();
    CommandClicks::whenModal<QMessageBox>(
        context,
        [answer](QMessageBox *box) {
            answer->shown = true;
            answer->text = box->text();
            answer->duringStep = stepRunning();
            QTimer::singleShot(3000, box, [box] {
                qWarning() << "box" << box->text() << "did not close";
                box->done(0);
            });
            QCloseEvent close;
            QCoreApplication::sendEvent(box, &close);
        },
        timeoutMs);
    return answer;
}

// Arms the answer named as addAnswerRows names it, or "Closed" for the box
// closed from its title bar.
inline std::shared_ptr<Answer> answerNextBoxAs(QObject *context, const QString &way)
{
    if (way == QLatin1String("Closed"))
        return closeNextBox(context);
    if (way == QLatin1String("Return"))
        return answerNextBoxWithKey(context, Qt::Key_Return);
    if (way == QLatin1String("Escape"))
        return answerNextBoxWithKey(context, Qt::Key_Escape);
    return answerNextBox(context, way);
}

} // namespace BoxAnswers

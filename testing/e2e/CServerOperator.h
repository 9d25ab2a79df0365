#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QAbstractButton;
class QComboBox;
class QTableWidget;
class QWidget;

// The server's operator adding one controller in the server's window, as the
// guide's steps say: the tab 控制器列表, 添加, the operator password, the
// dialog filled by mouse and keyboard (the link is the controller's address
// in mode 2, its serial port otherwise), 确定; then he selects the new row
// and presses 启动.  He acts on whatever server window shows in this
// program, a tick at a time, so the modal dialogs the window opens are
// answered from their own event loops.  A step the window does not offer
// within its time is printed as a warning and ends the work undone.
class CServerOperator : public QObject
{
public:
    struct Plan
    {
        QString id;
        QString name;
        QString link;
        QString password;
        // With a folder, the screen is kept there as <first name>.png with
        // the dialog filled in and as <second name>.png once started.
        QString shotFolder;
        QStringList shotNames;
        // Called once the controller's row is started in the window.
        std::function<void()> done;
    };

    explicit CServerOperator(const Plan &plan, QObject *parent = nullptr);

    bool isDone() const { return m_step == Done; }
    bool hasGivenUp() const { return !m_tick.isActive() && !isDone(); }

private:
    enum Step { FindWindow, OpenTab, PressAdd, SelectRow, PressStart, StartPressed, SeeStarted, Done };

    QTableWidget *controllers() const;
    int controllerRow() const;
    // The controller's row is the one chosen, as 启动 takes it.
    bool rowChosen() const;
    void keepScreen(int index) const;
    void answerPassword(QWidget *dialog) const;
    void fillController(QWidget *dialog) const;
    bool answerModal();
    void advance(Step next);
    void tick();
    void findWindow();
    void openTab();
    void pressAdd();
    void selectRow();
    void seeStarted();
    void pressStartLater(QAbstractButton *start);

    static void clickLater(QAbstractButton *button);
    static void pickFromList(QComboBox *list, const QString &text);

    Plan m_plan;
    QTimer m_tick;
    QElapsedTimer m_clock;
    QWidget *m_window = nullptr;
    Step m_step = FindWindow;
};

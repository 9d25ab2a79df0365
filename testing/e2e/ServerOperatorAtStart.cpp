// Compiled only into the server's test build (see this folder's
// CMakeLists.txt).  With ZYN_DRILL_CONTROLLER set to "id|name|link", the
// server's operator adds that controller once the window shows, as the
// guide's steps say: the tab 控制器列表, 添加, the operator password
// (ZYN_DRILL_OPERATOR_PASSWORD), the dialog filled by mouse and keyboard
// (the link is the controller's address in mode 2, its serial port
// otherwise), 确定; then he selects the new row and presses 启动.  Nothing
// is written around the window.  A step the window does not offer within
// its time is printed as a warning, which the drill shows when it fails.
// With ZYN_DRILL_SHOTS naming a folder, the screen is kept as
// <ZYN_DRILL_OPERATOR_SHOTS first name>.png with the dialog filled in and
// as <second name>.png once the row is started.
#include "InputMethodTyping.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

constexpr int TickMs = 100;
constexpr int PatienceMs = 30000;

class COperatorAtStart : public QObject
{
public:
    COperatorAtStart(const QStringList &plan, const QString &password)
        : m_id(plan.value(0))
        , m_name(plan.value(1))
        , m_link(plan.value(2))
        , m_password(password)
        , m_shots(qEnvironmentVariable("ZYN_DRILL_OPERATOR_SHOTS").split(QLatin1Char('|')))
    {
        connect(&m_tick, &QTimer::timeout, this, &COperatorAtStart::tick);
        m_tick.start(TickMs);
        m_clock.start();
    }

private:
    enum Step { FindWindow, OpenTab, PressAdd, SelectRow, PressStart, SeeStarted, Done };

    template<typename Widget>
    Widget *find(QWidget *parent, const char *name) const
    {
        return parent ? parent->findChild<Widget *>(QLatin1String(name)) : nullptr;
    }

    QTableWidget *controllers() const { return find<QTableWidget>(m_window, "tbControlList"); }

    int controllerRow() const
    {
        QTableWidget *table = controllers();
        for (int row = 0; table && row < table->rowCount(); ++row) {
            if (table->item(row, 0) && table->item(row, 0)->text() == m_id)
                return row;
        }
        return -1;
    }

    void keepScreen(int index) const
    {
        const QString folder = qEnvironmentVariable("ZYN_DRILL_SHOTS");
        const QString name = m_shots.value(index);
        if (folder.isEmpty() || name.isEmpty() || !QGuiApplication::primaryScreen())
            return;
        QApplication::processEvents();
        if (!QDir().mkpath(folder)
            || !QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name + ".png")))
            qWarning("operator at start: the picture %s was not kept", qPrintable(name));
    }

    // Clicked once this tick is over: a button that opens a modal dialog
    // runs its loop, in which the next ticks answer the dialog.
    static void clickLater(QAbstractButton *button)
    {
        QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    }

    void answerPassword(QWidget *dialog) const
    {
        auto *field = find<QLineEdit>(dialog, "lePassWord");
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, m_password);
        QTest::mouseClick(find<QPushButton>(dialog, "pbOK"), Qt::LeftButton);
    }

    // The list is opened with the mouse and the entry clicked; typing would
    // search on from the entry already shown ("1" shown, "1" typed: "10").
    static void pickFromList(QComboBox *list, const QString &text)
    {
        const int index = list->findText(text);
        if (index < 0 || list->currentIndex() == index)
            return;
        QTest::mouseClick(list, Qt::LeftButton);
        QAbstractItemView *entries = list->view();
        entries->scrollTo(entries->model()->index(index, list->modelColumn()));
        const QRect entry = entries->visualRect(entries->model()->index(index, list->modelColumn()));
        QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entry.center());
        if (list->currentIndex() != index)
            qWarning("operator at start: %s could not be picked from the list", qPrintable(text));
    }

    void fillController(QWidget *dialog) const
    {
        pickFromList(find<QComboBox>(dialog, "m_combControlID"), m_id);
        auto *name = find<QLineEdit>(dialog, "edtControlName");
        QTest::mouseClick(name, Qt::LeftButton);
        // A Chinese name comes through the input method, as a person types it.
        typeAsInputMethod(name, m_name);
        auto *address = find<QLineEdit>(dialog, "leIP");
        if (address && address->isVisible()) {
            QTest::mouseClick(address, Qt::LeftButton);
            QTest::keyClick(address, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(address, m_link);
        } else if (auto *ports = find<QComboBox>(dialog, "m_combComNumber")) {
            QTest::mouseClick(ports->lineEdit(), Qt::LeftButton);
            QTest::keyClick(ports->lineEdit(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(ports->lineEdit(), m_link);
        }
        keepScreen(0);
        QTest::mouseClick(find<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
    }

    // A modal dialog is open: the operator answers it before anything else.
    bool answerModal()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return false;
        if (modal->inherits("QDialogGetPassWord"))
            answerPassword(modal);
        else if (modal->inherits("QDialogControllerSetting"))
            fillController(modal);
        return true;
    }

    void advance(Step next)
    {
        m_step = next;
        m_clock.restart();
    }

    void tick()
    {
        if (answerModal())
            return;
        if (m_clock.elapsed() > PatienceMs) {
            qWarning("operator at start: step %d of adding controller %s never came about", int(m_step),
                     qPrintable(m_id));
            m_tick.stop();
            return;
        }
        switch (m_step) {
        case FindWindow:
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->inherits("QWidgetMain") && top->isVisible())
                    m_window = top;
            }
            if (m_window)
                advance(OpenTab);
            break;
        case OpenTab:
            if (auto *tabs = find<QTabWidget>(m_window, "tabMain")) {
                for (int tab = 0; tab < tabs->count(); ++tab) {
                    if (tabs->tabText(tab) == QStringLiteral("控制器列表"))
                        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
                }
                if (tabs->currentWidget() && tabs->currentWidget()->isAncestorOf(controllers()))
                    advance(PressAdd);
            }
            break;
        case PressAdd:
            if (auto *add = find<QPushButton>(m_window, "btnAddControl")) {
                if (add->isEnabled()) {
                    clickLater(add);
                    advance(SelectRow);
                }
            }
            break;
        case SelectRow:
            if (controllerRow() >= 0) {
                QTableWidget *table = controllers();
                const QRect cell = table->visualItemRect(table->item(controllerRow(), 0));
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
                if (table->currentRow() == controllerRow())
                    advance(PressStart);
            }
            break;
        case PressStart:
            if (auto *start = find<QPushButton>(m_window, "btnStartControl")) {
                clickLater(start);
                advance(SeeStarted);
            }
            break;
        case SeeStarted: {
            const QTableWidgetItem *state = controllerRow() >= 0 ? controllers()->item(controllerRow(), 3) : nullptr;
            if (state && state->text().startsWith(QStringLiteral("启动"))) {
                keepScreen(1);
                advance(Done);
                m_tick.stop();
            }
            break;
        }
        case Done:
            break;
        }
    }

    QString m_id;
    QString m_name;
    QString m_link;
    QString m_password;
    QStringList m_shots;
    QTimer m_tick;
    QElapsedTimer m_clock;
    QWidget *m_window = nullptr;
    Step m_step = FindWindow;
};

void startOperator()
{
    const QStringList plan = qEnvironmentVariable("ZYN_DRILL_CONTROLLER").split(QLatin1Char('|'));
    if (plan.size() != 3)
        return;
    auto *operatorAtStart = new COperatorAtStart(plan, qEnvironmentVariable("ZYN_DRILL_OPERATOR_PASSWORD"));
    operatorAtStart->setParent(QCoreApplication::instance());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startOperator)

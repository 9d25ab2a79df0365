#include "CServerOperator.h"

#include "InputMethodTyping.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// Short: each step waits a tick for the window to have done the last one.
constexpr int TickMs = 20;
constexpr int PatienceMs = 30000;

template<typename Widget>
Widget *find(QWidget *parent, const char *name)
{
    return parent ? parent->findChild<Widget *>(QLatin1String(name)) : nullptr;
}

} // namespace

CServerOperator::CServerOperator(const Plan &plan, QObject *parent)
    : QObject(parent)
    , m_plan(plan)
{
    connect(&m_tick, &QTimer::timeout, this, &CServerOperator::tick);
    m_tick.start(TickMs);
    m_clock.start();
}

QTableWidget *CServerOperator::controllers() const
{
    return find<QTableWidget>(m_window, "tbControlList");
}

int CServerOperator::controllerRow() const
{
    QTableWidget *table = controllers();
    for (int row = 0; table && row < table->rowCount(); ++row) {
        if (table->item(row, 0) && table->item(row, 0)->text() == m_plan.id)
            return row;
    }
    return -1;
}

bool CServerOperator::rowChosen() const
{
    QTableWidget *table = controllers();
    const int row = controllerRow();
    return row >= 0 && table->currentRow() == row && !table->selectedItems().isEmpty();
}

void CServerOperator::keepScreen(int index) const
{
    const QString name = m_plan.shotNames.value(index);
    if (m_plan.shotFolder.isEmpty() || name.isEmpty() || !QGuiApplication::primaryScreen())
        return;
    QApplication::processEvents();
    if (!QDir().mkpath(m_plan.shotFolder)
        || !QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(m_plan.shotFolder).filePath(name + ".png")))
        qWarning("server operator: the picture %s was not kept", qPrintable(name));
}

// Clicked once this tick is over: a button that opens a modal dialog
// runs its loop, in which the next ticks answer the dialog.
void CServerOperator::clickLater(QAbstractButton *button)
{
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

void CServerOperator::answerPassword(QWidget *dialog) const
{
    auto *field = find<QLineEdit>(dialog, "lePassWord");
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, m_plan.password);
    QTest::mouseClick(find<QPushButton>(dialog, "pbOK"), Qt::LeftButton);
}

// The list is opened with the mouse and walked with the arrow keys from its
// top; typing would search on from the entry already shown ("1" shown, "1"
// typed: "10").
void CServerOperator::pickFromList(QComboBox *list, const QString &text)
{
    const int index = list->findText(text);
    if (index < 0 || list->currentIndex() == index)
        return;
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView *entries = list->view();
    if (!QTest::qWaitFor([entries] { return entries->isVisible(); }, 2000))
        qWarning("server operator: the list for %s did not open", qPrintable(text));
    QTest::keyClick(entries, Qt::Key_Home);
    for (int step = 0; step < index; ++step)
        QTest::keyClick(entries, Qt::Key_Down);
    QTest::keyClick(entries, Qt::Key_Return);
    if (list->currentIndex() != index)
        qWarning("server operator: %s could not be picked from the list", qPrintable(text));
}

void CServerOperator::fillController(QWidget *dialog) const
{
    pickFromList(find<QComboBox>(dialog, "m_combControlID"), m_plan.id);
    auto *name = find<QLineEdit>(dialog, "edtControlName");
    QTest::mouseClick(name, Qt::LeftButton);
    // A Chinese name comes through the input method, as a person types it.
    typeAsInputMethod(name, m_plan.name);
    auto *address = find<QLineEdit>(dialog, "leIP");
    if (address && address->isVisible()) {
        QTest::mouseClick(address, Qt::LeftButton);
        QTest::keyClick(address, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(address, m_plan.link);
    } else if (auto *ports = find<QComboBox>(dialog, "m_combComNumber")) {
        QTest::mouseClick(ports->lineEdit(), Qt::LeftButton);
        QTest::keyClick(ports->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(ports->lineEdit(), m_plan.link);
    }
    keepScreen(0);
    QTest::mouseClick(find<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
}

// A modal dialog is open: the operator answers it before anything else.
bool CServerOperator::answerModal()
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

void CServerOperator::advance(Step next)
{
    m_step = next;
    m_clock.restart();
}

void CServerOperator::tick()
{
    if (answerModal())
        return;
    if (m_clock.elapsed() > PatienceMs) {
        qWarning("server operator: step %d of adding controller %s never came about", int(m_step),
                 qPrintable(m_plan.id));
        m_tick.stop();
        return;
    }
    switch (m_step) {
    case FindWindow:
        findWindow();
        break;
    case OpenTab:
        openTab();
        break;
    case PressAdd:
        pressAdd();
        break;
    case SelectRow:
        selectRow();
        break;
    case PressStart:
        // The list is filled again when the server reloads its rows, which
        // drops the selection: the operator selects the row again first.
        if (!rowChosen()) {
            advance(SelectRow);
            break;
        }
        if (auto *start = find<QPushButton>(m_window, "btnStartControl"))
            pressStartLater(start);
        break;
    case StartPressed:
        break;
    case SeeStarted:
        seeStarted();
        break;
    case Done:
        break;
    }
}

void CServerOperator::findWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->inherits("QWidgetMain") && top->isVisible())
            m_window = top;
    }
    if (m_window)
        advance(OpenTab);
}

void CServerOperator::openTab()
{
    auto *tabs = find<QTabWidget>(m_window, "tabMain");
    if (!tabs)
        return;
    for (int tab = 0; tab < tabs->count(); ++tab) {
        if (tabs->tabText(tab) == QStringLiteral("控制器列表"))
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
    }
    if (tabs->currentWidget() && tabs->currentWidget()->isAncestorOf(controllers()))
        advance(PressAdd);
}

void CServerOperator::pressAdd()
{
    auto *add = find<QPushButton>(m_window, "btnAddControl");
    if (add && add->isEnabled()) {
        clickLater(add);
        advance(SelectRow);
    }
}

void CServerOperator::selectRow()
{
    const int row = controllerRow();
    if (row < 0)
        return;
    QTableWidget *table = controllers();
    const QRect cell = table->visualItemRect(table->item(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    if (table->currentRow() == row)
        advance(PressStart);
}

// Pressed once this tick is over, as clickLater does, and only while the
// row is still chosen: a reload of the list coming between this tick's look
// and the press would leave 启动 nothing to start.
void CServerOperator::pressStartLater(QAbstractButton *start)
{
    advance(StartPressed);
    QTimer::singleShot(0, start, [this, start] {
        if (!rowChosen()) {
            advance(SelectRow);
            return;
        }
        advance(SeeStarted);
        QTest::mouseClick(start, Qt::LeftButton);
    });
}

void CServerOperator::seeStarted()
{
    const QTableWidgetItem *state = controllerRow() >= 0 ? controllers()->item(controllerRow(), 3) : nullptr;
    if (state && state->text().startsWith(QStringLiteral("启动"))) {
        keepScreen(1);
        advance(Done);
        m_tick.stop();
        if (m_plan.done)
            m_plan.done();
    }
}

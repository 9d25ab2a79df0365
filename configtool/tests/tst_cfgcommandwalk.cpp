#include "OwnXServerMain.h"
#include "SimulatorWindowFixture.h"
#include "WindowJourney.h"

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>

// Every command of the tool bar and its drop-downs, and every entry of the
// tree's context menus, run in the real window against the controller
// simulator program, in both series, on an X server of the test's own
// without a window manager: each question answered with its first button
// (是), or with its last (否); a dialog of its own left with Escape, a wait
// cancelled with 取消 once it has gone on for a while (ZYN_WALK_PATIENCE_MS,
// 2 s by default: the bounds of the waits have tests of their own, and the
// simulator never answers some queries, so a patient walk takes minutes a
// series). The window must live on through all of it; leaving the project
// and the program come last.
using namespace WindowJourney;

class tst_CfgCommandWalk : public QObject, private SimulatorWindowFixture
{
    Q_OBJECT

    // The commands that end what the others need: run last, in this order.
    const QStringList m_last{"关闭工程", "退出系统"};
    QStringList m_walked;

    static qint64 patienceMs()
    {
        bool given = false;
        const qint64 ms = qEnvironmentVariableIntValue("ZYN_WALK_PATIENCE_MS", &given);
        return given && ms > 0 ? ms : 2000;
    }

    // Answers whatever modal window comes up, as the row says a person does.
    std::unique_ptr<QTimer> answerEveryModal(bool firstButton)
    {
        const qint64 patience = patienceMs();
        auto poll = std::make_unique<QTimer>();
        poll->setInterval(30);
        auto waiting = std::make_shared<QElapsedTimer>();
        connect(poll.get(), &QTimer::timeout, [firstButton, waiting, patience, timer = poll.get()] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                menu->close();
                return;
            }
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal) {
                waiting->invalidate();
                return;
            }
            timer->stop();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                const QList<QAbstractButton *> buttons = box->buttons();
                if (!buttons.isEmpty())
                    QTest::mouseClick(firstButton ? buttons.first() : buttons.last(), Qt::LeftButton);
                else
                    box->reject();
            } else if (auto *progress = qobject_cast<QProgressDialog *>(modal)) {
                if (!waiting->isValid())
                    waiting->start();
                else if (waiting->elapsed() > patience)
                    progress->cancel();
            } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
            timer->start();
        });
        poll->start();
        return poll;
    }

    // Dialogs left open without blocking the window are closed after each step.
    static void closeLeftOpen(QWidget *window)
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget != window && widget->isVisible() && qobject_cast<QDialog *>(widget))
                widget->close();
        }
    }

    // Lets the step's boxes and transfers end: no modal window for a while.
    static bool settled()
    {
        QElapsedTimer quiet;
        quiet.start();
        QElapsedTimer all;
        all.start();
        while (all.elapsed() < 120000) {
            QTest::qWait(50);
            if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
                quiet.restart();
            else if (quiet.elapsed() > 300)
                return true;
        }
        return false;
    }

    QStringList toolBarCommands() const
    {
        QStringList commands;
        for (QToolBar *bar : m_window->findChildren<QToolBar *>()) {
            for (QAction *action : bar->actions()) {
                QWidget *widget = bar->widgetForAction(action);
                auto *button = qobject_cast<QToolButton *>(widget);
                if (!button || !button->isVisible())
                    continue;
                if (button->menu()) {
                    for (QAction *entry : button->menu()->actions()) {
                        if (!entry->isSeparator())
                            commands << plain(entry->text());
                    }
                } else if (button->defaultAction()) {
                    commands << plain(button->defaultAction()->text());
                }
            }
        }
        commands.removeDuplicates();
        return commands;
    }

    // The texts from the project node down to every node of the tree.
    QList<QStringList> nodePaths() const
    {
        QList<QStringList> paths{{}};
        QAbstractItemModel *model = m_window->treeModel();
        std::function<void(const QModelIndex &, const QStringList &)> walk = [&](const QModelIndex &parent,
                                                                                  const QStringList &path) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex node = model->index(row, 0, parent);
                const QStringList below = path + QStringList{node.data().toString()};
                paths << below;
                walk(node, below);
            }
        };
        walk(model->index(0, 0), {});
        return paths;
    }

    // The entries the node's context menu offers; the menu is closed unused.
    QStringList menuEntries(const QModelIndex &node) const
    {
        TreeView *tree = m_window->treeView();
        QStringList entries;
        QTimer::singleShot(0, tree, [&entries] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions()) {
                    if (!action->isSeparator() && action->isEnabled())
                        entries << plain(action->text());
                }
                menu->close();
            }
        });
        const QPoint at = tree->visualRect(node).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &event);
        return entries;
    }

    bool step(const QString &what, const std::function<bool()> &run)
    {
        m_walked << what;
        const bool ran = run();
        const bool calm = settled();
        if (m_window)
            closeLeftOpen(m_window.get());
        if (!calm)
            qWarning() << "still busy after" << what;
        return ran;
    }

    // One node of each kind (the same path with other numbers is the same
    // kind): the tool bar's commands with the node chosen, then its menu's
    // entries; the deletions of every kind come after all the rest.
    void walkNodes()
    {
        QSet<QString> seenKinds;
        QList<QPair<QStringList, QString>> deletions;
        for (const QStringList &path : nodePaths()) {
            QString kind = path.join('/');
            kind.replace(QRegularExpression("\\d+"), "#");
            if (seenKinds.contains(kind))
                continue;
            seenKinds.insert(kind);
            const QString name = path.isEmpty() ? QString("工程") : path.join('/');
            const auto chosen = [this, &path] {
                const QModelIndex node = treeNode(m_window->treeView(), path);
                return node.isValid() && clickNode(m_window->treeView(), node);
            };
            if (!chosen())
                continue;
            settled();
            for (const QString &command : toolBarCommands()) {
                if (m_last.contains(command) || !chosen())
                    continue;
                settled();
                step(name + " + tool bar: " + command, [&] { return runCommand(m_window.get(), command); });
                QVERIFY(m_window->isVisible());
            }
            const QModelIndex node = treeNode(m_window->treeView(), path);
            if (!node.isValid())
                continue;
            for (const QString &entry : menuEntries(node)) {
                if (entry.startsWith("删除")) {
                    deletions.append({path, entry});
                    continue;
                }
                const QModelIndex again = treeNode(m_window->treeView(), path);
                if (!again.isValid())
                    break;
                step(name + " + tree menu: " + entry, [&] { return chooseFromTreeMenu(m_window->treeView(), again, entry); });
                QVERIFY(m_window->isVisible());
            }
        }
        for (const auto &deletion : qAsConst(deletions)) {
            const QModelIndex node = treeNode(m_window->treeView(), deletion.first);
            if (!node.isValid())
                continue;
            step(deletion.first.join('/') + " + tree menu: " + deletion.second,
                 [&] { return chooseFromTreeMenu(m_window->treeView(), node, deletion.second); });
            QVERIFY(m_window->isVisible());
        }
    }

private slots:
    void init()
    {
        setUpWithSimulator();
        m_walked.clear();
    }
    void cleanup()
    {
        qInfo().noquote() << "walked:\n  " + m_walked.join("\n  ");
        tearDownWithSimulator();
    }

    void everyCommandLeavesTheWindowAlive_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<bool>("firstButton");
        for (const char *series : {"kor", "orvx"}) {
            QTest::newRow(qPrintable(QString("%1, 是").arg(series))) << series << true;
            QTest::newRow(qPrintable(QString("%1, 否").arg(series))) << series << false;
        }
    }

    void everyCommandLeavesTheWindowAlive()
    {
        QFETCH(QString, series);
        QFETCH(bool, firstButton);
        if (series == "kor") {
            // A KorSeries model of controller, with its loops in the tree.
            execute({"update ControllerInfo set Description = 'JB-QB-ZYNR1200火灾报警控制器'"});
            QVERIFY(startSimulator(1, keepFile(1), "kor"));
            openWindow();
        } else {
            QVERIFY(orvxProjectDownloaded());
            QVERIFY(orvxKeyPanelAdded());
        }
        const auto answers = answerEveryModal(firstButton);
        walkNodes();
        for (const QString &command : m_last) {
            if (!m_window || !m_window->isVisible())
                break;
            step("tool bar: " + command, [&] { return runCommand(m_window.get(), command); });
        }
        // Still answering: the window lives on after 否, or has closed itself after 是.
        QVERIFY(settled());
    }
};

int main(int argc, char *argv[])
{
    // A walk of one series takes minutes, far past Qt Test's own bound.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1150000");
    return OwnXServerMain::run<tst_CfgCommandWalk>(argc, argv);
}

#include "tst_cfgcommandwalk.moc"

/*
 * Drives a ProjectView with small controller models and checks that its table can be read but not
 * edited. controllerList builds a model, connectManager puts it into the view, and checkReadOnly
 * inspects the set-up and double clicks into the cells. Other tests check that columns are wide
 * enough for their texts and that an ItemSelectionModel reports a new current cell. The view is
 * shown and exposed before cells are clicked or measured.
 */
#include "ItemSelectionModel.h"
#include "NoEditDelegate.h"
#include "ProjectView.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

class TestProjectView : public QObject
{
    Q_OBJECT

private:
    // Column 0 gets a plain 0 that the view must hide; columns 1 to 3 hold what the user reads.
    // The parent owns the model, so callers do not delete it.
    static QStandardItemModel *controllerList(QObject *parent)
    {
        auto *model = new QStandardItemModel(2, 4, parent);
        for (int row = 0; row < 2; ++row) {
            model->setData(model->index(row, 0), 0);
            model->setData(model->index(row, 1), QString::number(row + 1));
            model->setData(model->index(row, 2), QStringLiteral("主机"));
            model->setData(model->index(row, 3), QStringLiteral("K-2400"));
        }
        return model;
    }

    // A failing QVERIFY or QCOMPARE returns from this helper, not from the slot that called it.
    static void checkReadOnly(ProjectView &view, QStandardItemModel *model)
    {
        QVERIFY(view.isColumnHidden(0));
        QVERIFY(view.verticalHeader()->isHidden());
        // Double clicks do ask for an editor, so the column's delegate is what has to refuse one.
        QCOMPARE(view.editTriggers(), QAbstractItemView::EditTriggers(QAbstractItemView::DoubleClicked));
        QVERIFY(qobject_cast<ItemSelectionModel *>(view.selectionModel()));
        for (int column = 1; column <= 3; ++column) {
            const QModelIndex index = model->index(0, column);
            QCOMPARE(view.model(), model);
            QVERIFY(qobject_cast<NoEditDelegate *>(view.itemDelegateForColumn(column)));
            const QString before = index.data().toString();
            // visualRect answers in viewport coordinates, so the mouse events go to the viewport.
            const QRect cell = view.visualRect(view.model()->index(0, column));
            QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            // A cell nobody may change opens no editor at all.
            QVERIFY(!view.viewport()->findChild<QLineEdit *>());
            QCOMPARE(index.data().toString(), before);
            QTRY_VERIFY(!view.viewport()->findChild<QLineEdit *>());
        }
    }

private slots:
    void showsTheControllersReadOnly()
    {
        ProjectView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QStandardItemModel *first = controllerList(&view);
        view.connectManager(first);
        QCOMPARE(view.model(), first);
        checkReadOnly(view, first);

        // Clicking the project node again hands a fresh model.
        QStandardItemModel *second = controllerList(&view);
        // Setting a model gives an item view a new selection model, so a set-up done just once
        // would fail the second round of checks.
        view.connectManager(second);
        QCOMPARE(view.model(), second);
        checkReadOnly(view, second);
    }

    // The description and the model of each controller are read whole,
    // those of a controller added while the table shows too.
    void controllerTextsReadWhole()
    {
        ProjectView view;
        view.resize(900, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QStandardItemModel *model = controllerList(&view);
        view.connectManager(model);
        model->appendRow({new QStandardItem("0"), new QStandardItem("3"),
                          new QStandardItem("3-Orvx Fire Control panel, east wing"),
                          new QStandardItem("Orvx Fire Control panel")});
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 1; column <= 3; ++column) {
                const QString text = model->index(row, column).data().toString();
                // QTRY keeps the event loop running, so a column resized a little later still
                // passes. The text is the message, which names the cell that was too narrow.
                QTRY_VERIFY2(view.columnWidth(column) > view.fontMetrics().horizontalAdvance(text), qPrintable(text));
            }
        }
    }

    void tellsTheCurrentCell()
    {
        QStandardItemModel model(2, 2);
        ItemSelectionModel selection(&model);
        QSignalSpy spy(&selection, &ItemSelectionModel::sendSelectIndex);
        selection.setCurrentIndex(model.index(1, 1), QItemSelectionModel::ClearAndSelect);
        // ClearAndSelect changes the selection and the current index together, yet one signal is
        // due.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toModelIndex(), model.index(1, 1));
    }
};

QTEST_MAIN(TestProjectView)
#include "tst_projectview.moc"

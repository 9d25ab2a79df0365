/*
 * Checks the designer as it looks on first use: its resources load, its tool buttons fit on the
 * bars, its boxes show Chinese buttons, and a new label and a new project's page get their
 * expected colours. Apart from the test of Qt's own buttons, the tests build a CWindowFixture,
 * open the main window from it and drive that window by tree clicks, menu commands and canvas
 * clicks. Files a test wants the window to load are written before it is opened.
 */
#include "CBackColorItem.h"
#include "CDevice.h"
#include "CDeviceContainer.h"
#include "CDeviceTextItem.h"
#include "CGlobal.h"
#include "CMyApplication.h"
#include "CProjectWidget.h"
#include "CWindowFixture.h"
#include "CZone.h"
#include "DesignerJourney.h"
#include "XMLProjectWriter.h"

#include <QAction>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QGraphicsScene>
#include <QImageReader>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QToolBar>
#include <QtTest>

// What a new user meets first: the tool bar, the boxes, a new label, a new
// project's page.
namespace {

using namespace DesignerJourney;

// Every ":/..." path named in the designer's program code.
QStringList namedResources()
{
    QStringList paths;
    // The captured part leaves out the quotes and the colon, and the colon is put back when the
    // path is stored. The literal ":/project/res/Home.ico" is captured as /project/res/Home.ico.
    const QRegularExpression named(QStringLiteral("\":(/[^\"]+)\""));
    for (const char *folder : {"designer/model", "designer/dialogs", "designer/canvas", "designer/file", "designer/shell"}) {
        // Looks at the files directly in each folder and does not descend into sub-folders.
        QDirIterator files(QStringLiteral(ZYN_SOURCE_DIR "/") + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files);
        while (files.hasNext()) {
            const QByteArray code = CTestFiles::read(files.next());
            auto matches = named.globalMatch(QString::fromUtf8(code));
            while (matches.hasNext())
                paths.append(QLatin1Char(':') + matches.next().captured(1));
        }
    }
    // A resource named in several sources is checked once, and sorting makes the first failure the
    // same on each run.
    paths.removeDuplicates();
    paths.sort();
    return paths;
}

} // namespace

class TestDesignerFirstUse : public QObject
{
    Q_OBJECT
private slots:
    void everyResourceTheDesignerNamesExists();
    void everyToolShows_data();
    void everyToolShows();
    void qtButtonsSpeakChinese();
    void designerBoxesSpeakChinese();
    void newTextLabelIsBlack();
    void newProjectPageHasTheCanvasColour();
};

void TestDesignerFirstUse::everyResourceTheDesignerNamesExists()
{
    CWindowFixture fixture;
    fixture.open();
    const QStringList paths = namedResources();
    // Without this, a wrong source folder or a pattern that matches nothing would leave the loop
    // empty and the test would pass.
    QVERIFY(paths.size() > 30);
    for (const QString &path : paths) {
        QVERIFY2(QFile::exists(path), qPrintable(path));
        // A resource can exist and still be undecodable, for instance when the plugin for its
        // image format is absent, so this is a separate check from the one above.
        QVERIFY2(QImageReader(path).canRead(), qPrintable(path));
    }
}

void TestDesignerFirstUse::everyToolShows_data()
{
    QTest::addColumn<bool>("maximized");
    QTest::newRow("default size") << false;
    // As the program starts it, on the test platform's small screen.
    QTest::newRow("maximized") << true;
}

// QToolBar hides the buttons that do not fit and puts them behind its extension arrow. A button
// that is not visible although its action is means the bar is too narrow for its tools.
void TestDesignerFirstUse::everyToolShows()
{
    QFETCH(bool, maximized);
    CWindowFixture fixture;
    MainWindow *window = fixture.open();
    if (maximized)
        window->showMaximized();
    else
        window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Maximizing takes effect through later events, so the size is polled instead of read once.
    // The width below 944 confirms that this case really is narrower than the default one.
    if (maximized)
        QTRY_VERIFY(window->width() < 944 && window->frameGeometry().width() == window->screen()->availableSize().width());
    else
        QCOMPARE(window->size(), QSize(944, 642));
    int tools = 0;
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
        for (QAction *action : bar->actions()) {
            // Hidden actions and separators have no tool button to look for.
            if (!action->isVisible() || action->isSeparator())
                continue;
            QWidget *button = bar->widgetForAction(action);
            QVERIFY2(button && button->isVisible(), qPrintable(action->toolTip() + action->objectName()));
            ++tools;
        }
    }
    // Guards against the loop passing because it found few or no tools.
    QVERIFY(tools > 20);
    QVERIFY(window->findChild<QToolBar *>("zoneToolBar")->widgetForAction(window->action("actionZoneText"))->isVisible());
}

void TestDesignerFirstUse::qtButtonsSpeakChinese()
{
    const QString translations = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    if (!QFileInfo::exists(translations + "/qtbase_zh_CN.qm"))
        QSKIP("Qt's Chinese translations are not installed");
    QVERIFY(CMyApplication::loadQtTranslation(QStringLiteral("zh_CN")));
    // Created after the translation is loaded, so that the standard buttons pick up the Chinese
    // texts.
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Ok);
    // The range is the block of CJK unified ideographs. One such character is enough, since a
    // button text may also carry a Latin shortcut letter.
    const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    for (QAbstractButton *button : box.buttons())
        QVERIFY2(button->text().contains(chinese), qPrintable(button->text()));
}

void TestDesignerFirstUse::designerBoxesSpeakChinese()
{
    CWindowFixture fixture;
    MainWindow *window = fixture.openShown();
    QList<QStringList> buttons;
    // Stands in for the user: notes the button texts of each box and answers 1. With that answer
    // the delete question leaves zone A in place, which the last check relies on.
    CMessageSink::setHandler([&buttons](const CMessageSink::Message &message) {
        buttons.append(message.buttons);
        return 1;
    });
    // Deleting a zone asks first; the menu entry needs no current node to refuse.
    clickNode(window->projectTree(), nodeNamed(window->projectTree(), "A"));
    QVERIFY(runCommand(window, "删除分区"));
    QVERIFY(runCommand(window, "打印分区"));
    // Two boxes in the order of the commands: the delete question with two buttons, then the print
    // notice with one.
    QCOMPARE(buttons, (QList<QStringList>{{"是", "否"}, {"确定"}}));
    QVERIFY(nodeNamed(window->projectTree(), "A"));
}

void TestDesignerFirstUse::newTextLabelIsBlack()
{
    CWindowFixture fixture;
    MainWindow *window = fixture.openShown();
    // The cast is unchecked and relies on the node called A being a zone in the fixture's project.
    CZone *zone = static_cast<CZone *>(CItemView::fromTreeItem(nodeNamed(window->projectTree(), "A")));
    clickNode(window->projectTree(), zone->m_pTreeItem);
    // The command chooses the tool, and the click on the canvas that follows places the label.
    QVERIFY(runCommand(window, "插入文字"));
    QTest::mouseClick(window->canvas()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));

    QCOMPARE(zone->m_hashDevices.size(), 1);
    CDevice *label = zone->m_hashDevices.begin().value();
    QCOMPARE(label->m_nControllerType, kTextControllerType);
    // Both the stored value and the colour of the drawn item are checked, since either could be
    // wrong alone.
    QCOMPARE(label->m_nTextColor, 0x000000);
    auto *item = qgraphicsitem_cast<CDeviceTextItem *>(label->m_pGraphicsItem);
    QVERIFY(item);
    QCOMPARE(item->defaultTextColor(), QColor(Qt::black));
}

// Compares the page of a freshly written project with the placeholder scene that the window shows
// before a node is chosen.
void TestDesignerFirstUse::newProjectPageHasTheCanvasColour()
{
    CWindowFixture fixture;
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QVERIFY(XMLProjectWriter().writeNewProject(&file, "Site"));
    // Has to be on disk before the window opens, so that the window shows the new project.
    QVERIFY(CTestFiles::write(fixture.projectDir() + "/config.xml", file.data()));
    MainWindow *window = fixture.openShown();
    const QColor canvas = window->placeholderScene()->backgroundBrush().color();
    clickNode(window->projectTree(), window->projectTree()->topLevelItem(0));

    QList<CBackColorItem *> backgrounds;
    for (QGraphicsItem *item : window->currentScene()->items()) {
        if (item->type() == CBackColorItem::Type)
            backgrounds.append(static_cast<CBackColorItem *>(item));
    }
    QCOMPARE(backgrounds.size(), 1);
    QCOMPARE(backgrounds.first()->brush().color(), canvas);
    // A brush that was never set also reports black, so two unset brushes would compare equal
    // above. This rules that out.
    QVERIFY(canvas != QColor(Qt::black));
}

QTEST_MAIN(TestDesignerFirstUse)
#include "tst_designer_firstuse.moc"

/*
 * Tests the ChangeXML dialog, which shows a project's device types as a table, saves edits to
 * SysSet.xml and sends selected rows to a controller. A test generates a settings file with
 * writeProject(), which also loads it into the shared CConfig, and only then calls openDialog(),
 * since family and file must be in place first. After acting on the table it compares the file,
 * the types in CConfig and the messages caught by m_sink. The download tests join the dialog to a
 * CIOUDP link that talks to a fake controller. CConfig outlives each test, so init() points it at
 * a new folder every time.
 */
#include "CConfig.h"
#include "CFakeController.h"
#include "CGuardedXml.h"
#include "CIOUDP.h"
#include "CRecordingMessageSink.h"
#include "CTempAppFolder.h"
#include "ChangeXML.h"
#include "DelegateDevTypeZone.h"
#include "DevIcoDelegate.h"
#include "DevNameEditDelegate.h"
#include "FakeControllerLinkSettings.h"

#include <QComboBox>
#include <QDomDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// A SysSet.xml whose catalogue of the given family holds the listed ids
// ("picture" 5 for all, id 3 with property children, id 9 without a name),
// with the other family and further sections around it.
QByteArray sysSet(int family, const QList<int> &ids)
{
    QByteArray types;
    for (int id : ids) {
        // Id 17 becomes 类型17, while id 9 gets an empty name and so stands for a type that is in
        // the file but unnamed.
        const QByteArray name = id == 9 ? QByteArray() : "类型" + QByteArray::number(id);
        types += "<Type id=\"" + QByteArray::number(id) + "\" name=\"" + name
                 + "\" picture=\"5\" canEdit=\"1\" isSounder=\"1\" EventType=\"1\" canStart=\"0\"";
        // The only type with children, so removing it must take a whole subtree out of the file,
        // and their absence can be checked by searching for DevProperty.
        if (id == 3)
            types += "><DevProperty><Property id=\"2\" type=\"1\" value=\"0\" name=\"指示灯\"/></DevProperty></Type>";
        else
            types += "/>";
    }
    const QByteArray section = "<Controller><ControllerType name=\"M\" type=\"" + QByteArray::number(family)
                               + "\"/></Controller><DeviceType>" + types
                               + "</DeviceType><SlaveType><Type id=\"1\" name=\"盘\" picture=\"16\"/></SlaveType>";
    // The other family also has an id 1, under another name, so code that looks in the wrong
    // section finds a type and shows the wrong text instead of passing unnoticed.
    const QByteArray other = "<DeviceType><Type id=\"1\" name=\"别的系列\" picture=\"1\"/></DeviceType>";
    const bool orvx = family == 240;
    // The comment, the shared settings and the Extra section have nothing to do with device types;
    // they are there to show that a save carries them over.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SysSet>\n<!-- kept -->"
           "<ShareSetting><SysSettings projectName=\"p\" Mode=\"0\" MaxZone=\"9\"/></ShareSetting>"
           "<OrvxFireController>" + (orvx ? section : other) + "</OrvxFireController>"
           "<VexFireController>" + (orvx ? other : section) + "</VexFireController>"
           "<Extra a=\"1\">text</Extra></SysSet>\n";
}

// Both ends are included, so range(0, 95) gives 96 ids; a first above last gives an empty list.
QList<int> range(int first, int last)
{
    QList<int> ids;
    for (int id = first; id <= last; ++id)
        ids << id;
    return ids;
}

QDomDocument parsed(const QByteArray &bytes)
{
    QDomDocument document;
    CGuardedXml::parse(bytes, &document);
    return document;
}

// Gives a null element when the section, the catalogue or the id is missing, which the tests use
// to prove a removal. The returned element shares its node with the document, so setting an
// attribute on it changes that document too.
QDomElement typeElement(const QDomDocument &document, int family, const QString &id)
{
    const QString section = family == 240 ? QStringLiteral("OrvxFireController") : QStringLiteral("VexFireController");
    QDomElement type = document.documentElement().firstChildElement(section)
                           .firstChildElement(QStringLiteral("DeviceType")).firstChildElement(QStringLiteral("Type"));
    for (; !type.isNull(); type = type.nextSiblingElement(QStringLiteral("Type"))) {
        if (type.attribute(QStringLiteral("id")) == id)
            return type;
    }
    return QDomElement();
}

// The table's selection model selects only through whole selections.
void selectCell(QTableWidget *table, int row, int column)
{
    const QModelIndex index = table->model()->index(row, column);
    // Select without a clearing flag adds to the current selection, so repeated calls build up
    // several rows and columns.
    table->selectionModel()->select(QItemSelection(index, index), QItemSelectionModel::Select);
}

// QIcon has no comparison by content, so icons are drawn at one fixed size and compared as images.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

// Writes beyond a few hundred bytes fail while it lives, as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The default action of SIGXFSZ ends the process. With the signal ignored, a write past
        // the limit fails with an error that the code under test can handle. The destructor does
        // not undo this.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary process
        // may raise the soft one again in the destructor. The limit holds for the whole process,
        // not for one file.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old{};
};

} // namespace

// QtTest runs init() and cleanup() around each data row, so folder, message sink and CConfig paths
// are set anew for every row. The tests can therefore break files, delete icons or leave edits
// unsaved without disturbing one another.
class TestChangeXml : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsAndColours_data();
    void rowsAndColours();
    void twoDigitPicture_data();
    void twoDigitPicture();
    void eventCodes_data();
    void eventCodes();
    void missingIconFallsBackTo00();
    void saveChangesOnlyTheEditedTypes();
    void clearedNameRemovesAndNewNameCreates();
    void namingATypeKeptWithoutNameUpdatesItInPlace();
    void unparsableFileIsReportedAndKept();
    void unwritableFileIsReportedAndKept();
    void defaultResetGoesById();
    void downloadGoesToTheController_data();
    void downloadGoesToTheController();
    void downloadWithoutSelectionSendsNothing();
    void downloadThatReachesNoControllerSaysSo();
    void wholeNetworkModeDisablesDownload();
    void nameEditorIsGatedByIdAndFamily_data();
    void nameEditorIsGatedByIdAndFamily();
    void forbiddenNamesAreRefused_data();
    void forbiddenNamesAreRefused();
    void pickedIconFillsTheSelectedRows();
    void iconEditorOpensOnTheCellsIcon_data();
    void iconEditorOpensOnTheCellsIcon();
    void eventTypeEditorChangesNothing();

private:
    void writeProject(int family, const QList<int> &ids);
    std::unique_ptr<ChangeXML> openDialog();
    int rowOf(const ChangeXML &dialog, const QString &id) const;
    // Gives the raw bytes, so a test can require a file that is the same to the byte and not just
    // equal as XML.
    QByteArray projectFile() const { return m_app->readFile(QStringLiteral("Projects/p/SysSet.xml")); }

    std::unique_ptr<CTempAppFolder> m_app;
    std::unique_ptr<CRecordingMessageSink> m_sink;
    int m_family = 240;
};

void TestChangeXml::init()
{
    m_app = std::make_unique<CTempAppFolder>();
    QVERIFY(m_app->makeFolder(QStringLiteral("Projects/p")));
    // 00, 12 and 15 have the NN.png form the icon list offers. 05.svg has the wrong ending and
    // 1.png too few digits, so picture 5 of the generated types finds no icon of its own.
    for (const char *icon : {"devico/00.png", "devico/12.png", "devico/05.svg", "devico/1.png", "devico/15.png"})
        QVERIFY(m_app->copyFromStaged(QLatin1String(icon)));
    // An icon with a six-character name that is not a picture of the list.
    QVERIFY(m_app->writeFile(QStringLiteral("devico/ab.txt"), "x"));
    CConfig::instance()->setApplicationFolder(m_app->path());
    CConfig::instance()->m_strFolder = m_app->filePath(QStringLiteral("Projects/p"));
    // The sink collects the messages in order, and the tests compare their texts and titles.
    m_sink = std::make_unique<CRecordingMessageSink>();
}

void TestChangeXml::cleanup()
{
    m_sink.reset();
    m_app.reset();
}

void TestChangeXml::writeProject(int family, const QList<int> &ids)
{
    m_family = family;
    QVERIFY(m_app->writeFile(QStringLiteral("Projects/p/SysSet.xml"), sysSet(family, ids)));
    // The family is set before loadSysSet(), so that it is known when the catalogue is read from
    // the file just written.
    CConfig::instance()->m_nControllerType = family;
    CConfig::instance()->loadSysSet(true);
}

std::unique_ptr<ChangeXML> TestChangeXml::openDialog()
{
    // The dialog gets no parent, so the returned pointer is its only owner and it is destroyed
    // when the test leaves the scope.
    return std::make_unique<ChangeXML>(nullptr, m_app->filePath(QStringLiteral("Projects/p")));
}

// Row and id differ as soon as the ids have gaps: with 1, 3 and 7, id 3 stands in row 1. An
// unknown id gives -1, for which item() returns a null pointer, so callers ask only for ids they
// have written.
int TestChangeXml::rowOf(const ChangeXML &dialog, const QString &id) const
{
    for (int row = 0; row < dialog.table()->rowCount(); ++row) {
        if (dialog.table()->item(row, 0)->text() == id)
            return row;
    }
    return -1;
}

void TestChangeXml::rowsAndColours_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("whiteIds");
    QTest::addColumn<QStringList>("greyIds");
    QTest::addColumn<bool>("defaultButton");
    // range(0, 95) has 96 ids; without 94 and 95 the table shows 94 rows. The next row has neither
    // id in its file, so all 11 stay.
    QTest::newRow("orvx hides 94 and 95") << 240 << range(0, 95) << 94 << QStringList{"17", "0", "64"}
                                          << QStringList{"1", "93"} << true;
    QTest::newRow("orvx without 94 and 95") << 240 << range(0, 10) << 11 << QStringList{"5"}
                                            << QStringList{"1", "10"} << true;
    // White does not mean that the name can be edited: in family 250 the name editor is disabled
    // for id 17 too, as nameEditorIsGatedByIdAndFamily() shows.
    QTest::newRow("korseries all white") << 250 << range(0, 95) << 96 << QStringList{"1", "17", "95"}
                                         << QStringList{} << false;
}

void TestChangeXml::rowsAndColours()
{
    QFETCH(int, family);
    QFETCH(QList<int>, ids);
    QFETCH(int, rows);
    QFETCH(QStringList, whiteIds);
    QFETCH(QStringList, greyIds);
    QFETCH(bool, defaultButton);
    writeProject(family, ids);
    const auto dialog = openDialog();
    QCOMPARE(dialog->table()->rowCount(), rows);
    QCOMPARE(dialog->table()->objectName(), QStringLiteral("XMLtableWidget"));
    for (const QString &id : whiteIds)
        QCOMPARE(dialog->table()->item(rowOf(*dialog, id), 1)->background().color(), QColor(Qt::white));
    for (const QString &id : greyIds)
        QCOMPARE(dialog->table()->item(rowOf(*dialog, id), 3)->background().color(), QColor(220, 220, 220));
    // Outside family 240 the button is not there at all, so code that looks it up has to expect a
    // null pointer.
    QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("defButton")) != nullptr, defaultButton);
    // Ascending ids, picture 5 shown as three characters.
    QCOMPARE(dialog->table()->item(0, 0)->text(), QString::number(ids.first()));
    // The file says 5 and the table shows 005, while a saved or sent picture has two digits, 05.
    // twoDigitPicture() is tested below for that form.
    QCOMPARE(dialog->table()->item(0, 3)->text(), QStringLiteral("005"));
    QCOMPARE(dialog->table()->item(1, 2)->text(), QStringLiteral("火警"));
}

// One leading zero of a three-character picture is dropped, so 005 gives 05 and 012 gives 12, but
// 123 has none to drop and stays. A single digit is padded, and text that is empty or not a number
// gives 00.
void TestChangeXml::twoDigitPicture_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("form");
    QTest::newRow("005") << "005" << "05";
    QTest::newRow("5") << "5" << "05";
    QTest::newRow("05") << "05" << "05";
    QTest::newRow("012") << "012" << "12";
    QTest::newRow("12") << "12" << "12";
    QTest::newRow("empty") << "" << "00";
    QTest::newRow("123") << "123" << "123";
    QTest::newRow("letters") << "ab" << "00";
}

void TestChangeXml::twoDigitPicture()
{
    QFETCH(QString, picture);
    QFETCH(QString, form);
    QCOMPARE(ChangeXML::twoDigitPicture(picture), form);
}

// The same word can have another code in each family: 故障 is 3 in 240 and 7 in 250, while 7 in 240
// belongs to 反馈. Empty text gives 0, and a text without a code comes back unchanged.
void TestChangeXml::eventCodes_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    for (int family : {240, 250}) {
        QTest::addRow("%d fire", family) << family << "火警" << "1";
        QTest::addRow("%d empty", family) << family << "" << "0";
        QTest::addRow("%d unknown", family) << family << "其他" << "其他";
    }
    QTest::newRow("orvx fault") << 240 << "故障" << "3";
    QTest::newRow("kor fault") << 250 << "故障" << "7";
    QTest::newRow("orvx feedback") << 240 << "反馈" << "7";
    QTest::newRow("kor start") << 250 << "启动" << "4";
}

void TestChangeXml::eventCodes()
{
    QFETCH(int, family);
    QFETCH(QString, text);
    QFETCH(QString, code);
    writeProject(family, {1});
    QCOMPARE(openDialog()->eventCode(text), code);
}

void TestChangeXml::missingIconFallsBackTo00()
{
    writeProject(240, {1, 2, 3});
    const QImage fallback = iconImage(QIcon(m_app->filePath(QStringLiteral("devico/00.png"))));
    // Without this check two empty images would compare equal and the test would pass with no icon
    // loaded.
    QVERIFY(!fallback.isNull());
    {
        // Pictures 5 and 05 have no PNG here (only 05.svg).
        const auto dialog = openDialog();
        QCOMPARE(iconImage(dialog->table()->item(0, 3)->icon()), fallback);
    }
    // With 00.png gone as well there is nothing to fall back to. The dialog still opens and the
    // cell simply has no icon.
    QVERIFY(QFile::remove(m_app->filePath(QStringLiteral("devico/00.png"))));
    const auto dialog = openDialog();
    QVERIFY(dialog->table()->item(0, 3)->icon().isNull());
}

void TestChangeXml::saveChangesOnlyTheEditedTypes()
{
    writeProject(240, range(0, 95));
    const QByteArray before = projectFile();
    const auto dialog = openDialog();
    const int row = rowOf(*dialog, QStringLiteral("17"));
    dialog->table()->item(row, 1)->setText(QStringLiteral("新名"));
    // Hands the picture to the dialog directly, without the combo box; the row is looked up by id,
    // as in the line above.
    dialog->receiveEvent(QStringLiteral("12"), rowOf(*dialog, QStringLiteral("3")), 1, 3);
    dialog->on_savePushButton_clicked();
    QCOMPARE(m_sink->texts(), QStringList{"保存成功"});

    // The expected document is the old file with just these edits applied, so a change to any
    // other type or section shows up in the comparison.
    QDomDocument expected = parsed(before);
    QDomElement renamed = typeElement(expected, 240, QStringLiteral("17"));
    renamed.setAttribute(QStringLiteral("name"), QStringLiteral("新名"));
    // An edited type is written with its picture in two digits, so renaming 17 also turns its 5
    // into 05. Types that were not edited keep the plain 5.
    renamed.setAttribute(QStringLiteral("picture"), QStringLiteral("05"));
    typeElement(expected, 240, QStringLiteral("3")).setAttribute(QStringLiteral("picture"), QStringLiteral("12"));
    const QDomDocument saved = parsed(projectFile());
    // Both sides are written out by the same toString(4), so the layout of the file plays no part
    // here, only its content.
    QCOMPARE(saved.toString(4), expected.toString(4));
    QVERIFY(projectFile().contains("<!-- kept -->"));

    // A successful save also updates the types in CConfig, without a call to loadSysSet().
    QCOMPARE(CConfig::instance()->m_mapDeviceType.value(17).name, QStringLiteral("新名"));
    QCOMPARE(CConfig::instance()->m_mapDeviceType.value(3).picture, QStringLiteral("12"));
    // A second save with nothing changed leaves the file as it is.
    const QByteArray once = projectFile();
    dialog->on_savePushButton_clicked();
    QCOMPARE(projectFile(), once);
}

void TestChangeXml::clearedNameRemovesAndNewNameCreates()
{
    writeProject(240, {1, 3, 7});
    const auto dialog = openDialog();
    const int row = rowOf(*dialog, QStringLiteral("3"));
    // An empty name means removal: the save takes the type out of the file together with its
    // children, but its row stays in the table and can be named again.
    dialog->table()->item(row, 1)->setText(QString());
    dialog->on_savePushButton_clicked();
    QVERIFY(typeElement(parsed(projectFile()), 240, QStringLiteral("3")).isNull());
    QVERIFY(!projectFile().contains("DevProperty"));

    dialog->table()->item(row, 1)->setText(QStringLiteral("再生"));
    dialog->on_savePushButton_clicked();
    const QDomElement created = typeElement(parsed(projectFile()), 240, QStringLiteral("3"));
    QVERIFY(!created.isNull());
    // The new element has id, name, picture, canEdit and EventType and nothing else. The old
    // isSounder, canStart and property children do not come back, and canEdit is now 0 where it
    // was 1.
    QCOMPARE(created.attributes().count(), 5);
    QCOMPARE(created.attribute(QStringLiteral("name")), QStringLiteral("再生"));
    QCOMPARE(created.attribute(QStringLiteral("canEdit")), QStringLiteral("0"));
    QCOMPARE(created.attribute(QStringLiteral("picture")), QStringLiteral("05"));
    QCOMPARE(created.attribute(QStringLiteral("EventType")), QStringLiteral("1"));
    // The new type is appended, so the order in the file becomes 1, 7, 3.
    QVERIFY(created.nextSiblingElement(QStringLiteral("Type")).isNull());
    QCOMPARE(m_sink->texts(), (QStringList{"保存成功", "保存成功"}));
}

void TestChangeXml::namingATypeKeptWithoutNameUpdatesItInPlace()
{
    writeProject(240, {1, 9, 12});
    const auto dialog = openDialog();
    dialog->table()->item(rowOf(*dialog, QStringLiteral("9")), 1)->setText(QStringLiteral("命名"));
    dialog->on_savePushButton_clicked();
    const QDomDocument saved = parsed(projectFile());
    // Id 9 is in the file from the start, only without a name. Treating it as new would leave two
    // elements with that id, so they are counted.
    int nines = 0;
    for (QDomElement t = typeElement(saved, 240, QStringLiteral("1")); !t.isNull();
         t = t.nextSiblingElement(QStringLiteral("Type")))
        nines += t.attribute(QStringLiteral("id")) == QLatin1String("9");
    QCOMPARE(nines, 1);
    QCOMPARE(typeElement(saved, 240, QStringLiteral("9")).attribute(QStringLiteral("name")), QStringLiteral("命名"));
    // An element made anew has no isSounder, as the test above shows, so the value kept here
    // proves that the old one was updated.
    QCOMPARE(typeElement(saved, 240, QStringLiteral("9")).attribute(QStringLiteral("isSounder")), QStringLiteral("1"));
}

void TestChangeXml::unparsableFileIsReportedAndKept()
{
    writeProject(240, {1, 17});
    const auto dialog = openDialog();
    // Broken only after the dialog has opened, so the table is filled and the failure comes from
    // the save, which reads the file again.
    const QByteArray broken = "<SysSet>\n<OrvxFireController>\n<DeviceType></Oops>";
    QVERIFY(m_app->writeFile(QStringLiteral("Projects/p/SysSet.xml"), broken));
    dialog->table()->item(1, 1)->setText(QStringLiteral("改"));
    dialog->on_savePushButton_clicked();
    QCOMPARE(m_sink->messages().size(), 1);
    QCOMPARE(m_sink->messages().first().title, QStringLiteral("title"));
    // Only the start of the message is fixed; whatever follows the comma is left open.
    QVERIFY(m_sink->texts().first().startsWith(QStringLiteral("parse file failed at line row and column3,")));
    QCOMPARE(projectFile(), broken);
    // The failed save must not reach CConfig either, or memory and file would disagree about the
    // name.
    QCOMPARE(CConfig::instance()->m_mapDeviceType.value(17).name, QStringLiteral("类型17"));
}

void TestChangeXml::unwritableFileIsReportedAndKept()
{
    writeProject(240, range(0, 40));
    const QByteArray before = projectFile();
    // The file has to be well above the 1024 bytes allowed below, otherwise the save would fit and
    // succeed.
    QVERIFY(before.size() > 2048);
    const auto dialog = openDialog();
    dialog->table()->item(rowOf(*dialog, QStringLiteral("17")), 1)->setText(QStringLiteral("改"));
    {
        // The limit lives in its own block so that it covers this save alone; the second save
        // needs to write the full file.
        FileSizeLimit limit(1024);
        dialog->on_savePushButton_clicked();
    }
    QCOMPARE(m_sink->texts(), QStringList{"保存失败！"});
    QCOMPARE(projectFile(), before);
    QCOMPARE(CConfig::instance()->m_mapDeviceType.value(17).name, QStringLiteral("类型17"));
    // The edit is still there and goes out with the next save.
    dialog->on_savePushButton_clicked();
    QCOMPARE(typeElement(parsed(projectFile()), 240, QStringLiteral("17")).attribute(QStringLiteral("name")),
             QStringLiteral("改"));
}

void TestChangeXml::defaultResetGoesById()
{
    writeProject(240, {1, 3, 5, 17});
    // The defaults list other ids, in another order.
    QVERIFY(m_app->writeFile(QStringLiteral("SysSet.xml"),
                             "<SysSet><OrvxFireController><DeviceType>"
                             "<Type id=\"17\" name=\"默认十七\" picture=\"12\"/>"
                             "<Type id=\"2\" name=\"不在表中\" picture=\"1\"/>"
                             "<Type id=\"1\" name=\"默认一\" picture=\"15\"/>"
                             "</DeviceType></OrvxFireController></SysSet>"));
    // The defaults name 17, 2 and 1, the project has 1, 3, 5 and 17. So 17 and 1 take the default
    // name and picture, 3 and 5 keep their own, and 2 has no row to go to. Matching by position
    // would give row 0 the name meant for 17.
    const auto dialog = openDialog();
    dialog->findChild<QPushButton *>(QStringLiteral("defButton"))->click();
    QCOMPARE(dialog->table()->item(rowOf(*dialog, "17"), 1)->text(), QStringLiteral("默认十七"));
    QCOMPARE(dialog->table()->item(rowOf(*dialog, "17"), 3)->text(), QStringLiteral("012"));
    QCOMPARE(dialog->table()->item(rowOf(*dialog, "1"), 1)->text(), QStringLiteral("默认一"));
    QCOMPARE(dialog->table()->item(rowOf(*dialog, "3"), 1)->text(), QStringLiteral("类型3"));
    QCOMPARE(dialog->table()->item(rowOf(*dialog, "5"), 1)->text(), QStringLiteral("类型5"));
    QVERIFY(m_sink->messages().isEmpty());
    // The reset changes the table only; the project file stays the same to the byte until a save.
    const QByteArray unsaved = projectFile();
    QCOMPARE(unsaved, sysSet(240, {1, 3, 5, 17}));

    // A default file that does not parse changes nothing.
    QVERIFY(m_app->writeFile(QStringLiteral("SysSet.xml"), "<SysSet><Orvx"));
    // A new dialog reads the project as it was, since the defaults taken over in the first one
    // were never saved.
    const auto other = openDialog();
    other->findChild<QPushButton *>(QStringLiteral("defButton"))->click();
    QCOMPARE(other->table()->item(0, 1)->text(), QStringLiteral("类型1"));
    QVERIFY(m_sink->messages().isEmpty());
}

void TestChangeXml::downloadGoesToTheController_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<QString>("command");
    // Two rows with four selected cells each give two records, not eight. After @Download$ comes
    // the number of records, then the records joined together; each holds the id, the name, a 1
    // and the picture in two digits. The ids start at 0 here, so row 3 is id 3.
    QTest::newRow("two whole rows") << 240 << QList<int>{3, 4} << QList<int>{0, 1, 2, 3}
                                    << "@Download$2$117&1&3&类型3&1&05&117&1&4&类型4&1&05&@";
    // One selected cell is enough to send the whole record of its row.
    QTest::newRow("one picture cell") << 240 << QList<int>{2} << QList<int>{3}
                                      << "@Download$1$117&1&2&类型2&1&05&@";
    QTest::newRow("korseries row") << 250 << QList<int>{1} << QList<int>{1, 2}
                                   << "@Download$1$117&1&1&类型1&1&05&@";
}

void TestChangeXml::downloadGoesToTheController()
{
    QFETCH(int, family);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, columns);
    QFETCH(QString, command);
    writeProject(family, range(0, 6));
    CFakeController fake;
    // The fake is bound before the link is made, because the link's settings are taken from it.
    // The other way round, the fake learns the file port from the finished link.
    QVERIFY(fake.bind());
    QTemporaryDir dir;
    CIOUDP link(fakeControllerLinkSettings(fake), dir.path());
    link.setTimeScale(0.004);
    fake.setToolFilePort(link.filePort());

    const auto dialog = openDialog();
    // The dialog only emits sendEvent; whoever opens it has to connect the signal to a link, as
    // done here.
    QObject::connect(dialog.get(), &ChangeXML::sendEvent, &link, &CIOUDP::sendCommand);
    for (int row : rows) {
        for (int column : columns)
            selectCell(dialog->table(), row, column);
    }
    dialog->findChild<QPushButton *>(QStringLiteral("downButton"))->click();
    QCOMPARE(m_sink->texts(), QStringList{"下载完毕！"});
    // The message is there as soon as the click returns, but the command reaches the fake over the
    // network, so the test waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(fake.commands().contains(command), 5000);
}

// No controller answers the link's call: nothing is sent, and the operator
// is told so instead of being told the download is done.
void TestChangeXml::downloadThatReachesNoControllerSaysSo()
{
    writeProject(240, range(0, 6));
    CFakeController fake;
    QVERIFY(fake.bind());
    // The fake stays bound and goes on recording, it just does not answer, so the loop below can
    // look at what was sent to it.
    fake.setBehaviour(CFakeController::Silent);
    QTemporaryDir dir;
    CIOUDP link(fakeControllerLinkSettings(fake), dir.path());
    link.setTimeScale(0.004);
    const auto dialog = openDialog();
    QObject::connect(dialog.get(), &ChangeXML::sendEvent, &link, &CIOUDP::sendCommand);
    selectCell(dialog->table(), 3, 0);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("downButton")), Qt::LeftButton);
    QCOMPARE(m_sink->texts(), QStringList{"下载失败：未连接到控制器！"});
    QVERIFY(link.controllerAddress().isNull());
    // Other commands may have arrived while the link was looking for a controller; only a download
    // is ruled out.
    for (const QString &command : fake.commands())
        QVERIFY2(!command.startsWith(QLatin1String("@Download$")), qPrintable(command));
}

void TestChangeXml::downloadWithoutSelectionSendsNothing()
{
    writeProject(240, {1, 2});
    const auto dialog = openDialog();
    QSignalSpy sent(dialog.get(), &ChangeXML::sendEvent);
    dialog->on_downButton_clicked();
    QCOMPARE(sent.count(), 0);
    QCOMPARE(m_sink->texts(), QStringList{"没有选择设备，无法下载！"});
}

void TestChangeXml::wholeNetworkModeDisablesDownload()
{
    writeProject(240, {1, 17});
    CConfig::instance()->m_uchMode = 1;
    const auto dialog = openDialog();
    // Put back before the first check, because a failing check leaves the function at once and the
    // shared CConfig would stay in this mode for later tests. The button is disabled even so,
    // which shows that the mode is read when the dialog is built.
    CConfig::instance()->m_uchMode = 0;
    QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("downButton"))->isEnabled());
    QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("savePushButton"))->isEnabled());
    dialog->table()->item(1, 1)->setText(QStringLiteral("仍可保存"));
    dialog->on_savePushButton_clicked();
    QCOMPARE(m_sink->texts(), QStringList{"保存成功"});
}

void TestChangeXml::nameEditorIsGatedByIdAndFamily_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("orvx 17") << 240 << "17" << true;
    QTest::newRow("orvx 0") << 240 << "0" << true;
    QTest::newRow("orvx 1") << 240 << "1" << false;
    QTest::newRow("kor 17") << 250 << "17" << false;
}

void TestChangeXml::nameEditorIsGatedByIdAndFamily()
{
    QFETCH(int, family);
    QFETCH(QString, id);
    QFETCH(bool, enabled);
    writeProject(family, {0, 1, 17});
    const auto dialog = openDialog();
    const QModelIndex index = dialog->table()->model()->index(rowOf(*dialog, id), 1);
    dialog->table()->edit(index);
    // indexWidget() also returns an editor opened by edit(), so no search among the table's
    // children is needed.
    auto *edit = qobject_cast<QLineEdit *>(dialog->table()->indexWidget(index));
    QVERIFY(edit);
    // A name that may not be changed still gets an editor, but one that is disabled and read-only.
    // The length limit is the same in both cases.
    QCOMPARE(edit->isEnabled(), enabled);
    QCOMPARE(edit->isReadOnly(), !enabled);
    QCOMPARE(edit->maxLength(), 14);
}

void TestChangeXml::forbiddenNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("parenthesis") << "探测器(新)" << false;
    QTest::newRow("ampersand") << "A&B" << false;
    QTest::newRow("slash") << "A/B" << false;
    QTest::newRow("dollar") << "A$" << false;
    QTest::newRow("at") << "@A" << false;
    // Hash and hyphen are the signs that stay allowed. Ampersand, dollar and at sign also separate
    // the parts of a download command, so a name holding one would break up its record.
    QTest::newRow("letters digits chinese hash hyphen") << "Ab12-探测#" << true;
}

void TestChangeXml::forbiddenNamesAreRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QCOMPARE(DevNameEditDelegate::isAllowedName(name), accepted);
    writeProject(240, {17});
    const auto dialog = openDialog();
    const QModelIndex index = dialog->table()->model()->index(0, 1);
    dialog->table()->edit(index);
    auto *edit = qobject_cast<QLineEdit *>(dialog->table()->indexWidget(index));
    QVERIFY(edit);
    edit->setText(name);
    // Called directly, so the check made when an edit is stored runs without depending on focus or
    // a closing editor. A refused name leaves the old text in the cell.
    dialog->table()->itemDelegateForColumn(1)->setModelData(edit, dialog->table()->model(), index);
    QCOMPARE(index.data().toString(), accepted ? name : QStringLiteral("类型17"));
    if (accepted) {
        QVERIFY(m_sink->messages().isEmpty());
    } else {
        QCOMPARE(m_sink->texts(), QStringList{"不能包括`~!@$%^&*()|{}:;\"',?/"});
        QCOMPARE(m_sink->messages().first().title, QStringLiteral("警告"));
    }
}

void TestChangeXml::pickedIconFillsTheSelectedRows()
{
    writeProject(240, range(0, 9));
    const auto dialog = openDialog();
    QTableWidget *table = dialog->table();
    // The icon picked in one row goes to every selected row, so three are selected and the editor
    // is opened on the middle one.
    for (int row : {5, 6, 7})
        selectCell(table, row, 3);
    const QModelIndex edited = table->model()->index(6, 3);
    table->edit(edited);
    auto *combo = qobject_cast<QComboBox *>(table->indexWidget(edited));
    QVERIFY(combo);
    // Only NN.png files are offered.
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i)
        offered << combo->itemText(i);
    QCOMPARE(offered, (QStringList{"00", "12", "15"}));
    combo->setCurrentIndex(1);
    // QComboBox sends textActivated only when a user picks an entry, not on setCurrentIndex(), so
    // the test emits it itself.
    emit combo->textActivated(QStringLiteral("12"));
    const QImage twelve = iconImage(QIcon(m_app->filePath(QStringLiteral("devico/12.png"))));
    // Rows 4 and 8 lie just outside the selection and must keep 005. The picked rows show 12 in
    // two characters, without the padding of a freshly loaded picture.
    for (int row = 4; row <= 8; ++row) {
        const bool picked = row >= 5 && row <= 7;
        QCOMPARE(table->item(row, 3)->text(), picked ? QStringLiteral("12") : QStringLiteral("005"));
        if (picked)
            QCOMPARE(iconImage(table->item(row, 3)->icon()), twelve);
    }
    // The record already carries the new picture although nothing was saved, so a download sends
    // what the table shows.
    QCOMPARE(dialog->downloadRecord(6), QStringLiteral("117&1&6&类型6&1&12&"));
}

void TestChangeXml::iconEditorOpensOnTheCellsIcon_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("current");
    // The list offers 00, 12 and 15, and 012 equals none of them as text, so the editor falls back
    // to the first entry. A cell holding 12 opens on 12.
    QTest::newRow("012 opens on the first") << "012" << "00";
    QTest::newRow("12") << "12" << "12";
    QTest::newRow("5 has no icon 05") << "5" << "00";
    QTest::newRow("15") << "15" << "15";
}

void TestChangeXml::iconEditorOpensOnTheCellsIcon()
{
    QFETCH(QString, cell);
    QFETCH(QString, current);
    writeProject(240, {1});
    const auto dialog = openDialog();
    // The text is set by hand because a loaded cell has the three-character form, and the shorter
    // forms have to be tried as well.
    dialog->table()->item(0, 3)->setText(cell);
    const QModelIndex index = dialog->table()->model()->index(0, 3);
    dialog->table()->edit(index);
    auto *combo = qobject_cast<QComboBox *>(dialog->table()->indexWidget(index));
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), current);
}

void TestChangeXml::eventTypeEditorChangesNothing()
{
    writeProject(240, {1});
    const auto dialog = openDialog();
    const QModelIndex index = dialog->table()->model()->index(0, 2);
    dialog->table()->edit(index);
    QWidget *editor = dialog->table()->indexWidget(index);
    // The editor of this column is a label, which takes no input, and storing it must leave the
    // text of the cell as it was.
    QVERIFY(qobject_cast<QLabel *>(editor));
    dialog->table()->itemDelegateForColumn(2)->setModelData(editor, dialog->table()->model(), index);
    QCOMPARE(index.data().toString(), QStringLiteral("火警"));
}

QTEST_MAIN(TestChangeXml)
#include "tst_changexml.moc"

/*
 * Tests XmlLoadConfig against small settings files written to a temporary folder. A test writes
 * its XML with writeFile(), loads it, reads attributes of a named section or sets one, and saves
 * where the file itself matters. Setting a value changes only the loaded document until save() is
 * called. Duplicate sections, missing elements, a missing file and a folder that has vanished are
 * covered as well.
 */
#include "CMessageSink.h"
#include "XmlLoadConfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns the path of the new file, or an empty string if it could not be opened or fully written.
// The QFile is closed as the function returns, so the content is on disk before a caller loads it.
QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("SysSet.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

// The regular case: one section with one SysSettings element of two attributes and one AppSettings
// element.
const QByteArray kSysSet = "<Root><ShareSetting><SysSettings MaxZone=\"200\" Name=\"a\"/>"
                           "<AppSettings Lang=\"zh\"/></ShareSetting></Root>";

} // namespace

class TestDesignerSettings : public QObject
{
    Q_OBJECT
private slots:
    void sections_data();
    void sections();
    void missingSectionKeepsTheLastAnswer();
    void setAppSettingNeedsOneSectionAndOneAppSettings_data();
    void setAppSettingNeedsOneSectionAndOneAppSettings();
    void savedSettingIsReadBack();
    void unwritableFileIsReportedAndKeptInMemory();
    void missingFileAnswersNothing();
};

// An empty expected text stands for an attribute that is not found, since value() returns an empty
// string for a missing key.
void TestDesignerSettings::sections_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("maxZone");
    QTest::addColumn<QString>("lang");
    QTest::newRow("both") << kSysSet << "200" << "zh";
    QTest::newRow("no SysSettings") << QByteArray("<Root><ShareSetting/></Root>") << "" << "";
    // Only the first section counts. It has no AppSettings, so Lang stays empty although the
    // second section holds "en".
    QTest::newRow("first of two sections")
        << QByteArray("<Root><ShareSetting><SysSettings MaxZone=\"5\"/></ShareSetting>"
                      "<ShareSetting><SysSettings MaxZone=\"9\"/><AppSettings Lang=\"en\"/></ShareSetting></Root>")
        << "5" << "";
}

void TestDesignerSettings::sections()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, maxZone);
    QFETCH(QString, lang);
    QTemporaryDir dir;
    XmlLoadConfig config(writeFile(dir, content));
    QVERIFY(config.isLoaded());
    QCOMPARE(config.readSysSettings(QStringLiteral("ShareSetting")).value(QStringLiteral("MaxZone")), maxZone);
    QCOMPARE(config.readAppSettings(QStringLiteral("ShareSetting")).value(QStringLiteral("Lang")), lang);
}

// Asking for an unknown section returns the attributes of the previous successful read, not an
// empty map. Callers cannot tell a missing section from the result alone.
void TestDesignerSettings::missingSectionKeepsTheLastAnswer()
{
    QTemporaryDir dir;
    XmlLoadConfig config(writeFile(dir, kSysSet));
    const XmlLoadConfig::AttributeMap first = config.readSysSettings(QStringLiteral("ShareSetting"));
    QCOMPARE(first.size(), 2);
    QCOMPARE(config.readSysSettings(QStringLiteral("NoSuchSection")), first);
}

// Setting a value needs an unambiguous target, so two sections, two AppSettings elements or none
// make setAppSetting() return false. Reading is more lenient and takes the first section.
void TestDesignerSettings::setAppSettingNeedsOneSectionAndOneAppSettings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("set");
    QTest::newRow("one of each") << kSysSet << true;
    QTest::newRow("two sections") << QByteArray("<Root><ShareSetting><AppSettings/></ShareSetting>"
                                                "<ShareSetting/></Root>")
                                  << false;
    QTest::newRow("two AppSettings") << QByteArray("<Root><ShareSetting><AppSettings/><AppSettings/>"
                                                   "</ShareSetting></Root>")
                                     << false;
    QTest::newRow("no AppSettings") << QByteArray("<Root><ShareSetting/></Root>") << false;
}

void TestDesignerSettings::setAppSettingNeedsOneSectionAndOneAppSettings()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, set);
    QTemporaryDir dir;
    XmlLoadConfig config(writeFile(dir, content));
    QCOMPARE(config.setAppSetting(QStringLiteral("ShareSetting"), QStringLiteral("Lang"), QStringLiteral("en")), set);
}

// Also checks that saving one changed attribute leaves the SysSettings of the section as they
// were.
void TestDesignerSettings::savedSettingIsReadBack()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, kSysSet);
    {
        // The inner scope ends the first object before the file is loaded again, so the second one
        // can only know the new value from disk.
        XmlLoadConfig config(path);
        QVERIFY(config.setAppSetting(QStringLiteral("ShareSetting"), QStringLiteral("Lang"), QStringLiteral("en")));
        QVERIFY(config.save());
    }
    XmlLoadConfig again(path);
    QCOMPARE(again.readAppSettings(QStringLiteral("ShareSetting")).value(QStringLiteral("Lang")), QStringLiteral("en"));
    QCOMPARE(again.readSysSettings(QStringLiteral("ShareSetting")).value(QStringLiteral("MaxZone")), QStringLiteral("200"));
}

void TestDesignerSettings::unwritableFileIsReportedAndKeptInMemory()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, kSysSet);
    XmlLoadConfig config(path);
    QVERIFY(config.setAppSetting(QStringLiteral("ShareSetting"), QStringLiteral("Lang"), QStringLiteral("en")));
    // The folder taken away: the file can no longer be replaced.
    QVERIFY(dir.remove());
    QStringList shown;
    // The handler writes to the local list shown, so it is installed just around save() and must
    // not outlive this function.
    CMessageSink::setHandler([&shown](const CMessageSink::Message &message) {
        shown.append(message.text);
        return 0;
    });
    const bool saved = config.save();
    // Reset before the checks, because a failing check returns from the function at once.
    CMessageSink::resetHandler();
    QVERIFY(!saved);
    QCOMPARE(shown, QStringList{QStringLiteral("无法写入xml配置文件！")});
    // A failed save does not roll the change back: the loaded document still answers "en".
    QCOMPARE(config.readAppSettings(QStringLiteral("ShareSetting")).value(QStringLiteral("Lang")), QStringLiteral("en"));
}

// Without a file the object stays usable: reads give an empty map and changes are refused.
void TestDesignerSettings::missingFileAnswersNothing()
{
    QTemporaryDir dir;
    XmlLoadConfig config(dir.filePath(QStringLiteral("SysSet.xml")));
    QVERIFY(!config.isLoaded());
    QVERIFY(config.readSysSettings(QStringLiteral("ShareSetting")).isEmpty());
    QVERIFY(!config.setAppSetting(QStringLiteral("ShareSetting"), QStringLiteral("Lang"), QStringLiteral("en")));
    QVERIFY(!config.save());
    // The refused save must not leave a new file behind either.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("SysSet.xml"))));
}

QTEST_MAIN(TestDesignerSettings)
#include "tst_designer_settings.moc"

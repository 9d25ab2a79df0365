/*
 * Checks CFolderCopy on real folders under a temporary root that each data row gets anew. The
 * helpers write files and turn a folder into a sorted list of strings, so a whole folder can be
 * compared before and after a call. One test replaces a target's files and, where a step is made
 * to fail, expects the target exactly as it was. The others cover a target that is the source
 * itself, and the path questions isInside and isSameFolder.
 */
#include "CFolderCopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Parent folders are made first, since opening a file for writing does not create them. A short
// write counts as failure.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The marker text keeps a missing file apart from an empty one in a failed comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file of a folder with its content, subfolders as "name/".
QStringList listing(const QString &folder)
{
    QStringList entries;
    // Hidden entries are listed so that a leftover such as ".publishing-b.txt" shows up, and
    // sorting by name makes the lists comparable.
    const QFileInfoList infos = QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                                           QDir::Name);
    for (const QFileInfo &info : infos)
        entries << (info.isDir() ? info.fileName() + QLatin1Char('/')
                                 : info.fileName() + QLatin1Char('=') + QString::fromUtf8(readFile(info.filePath())));
    return entries;
}

} // namespace

class TestFolderCopy : public QObject
{
    Q_OBJECT
private slots:
    void replaceFiles_data();
    void replaceFiles();
    void sameFolderIsRefusedAndKept_data();
    void sameFolderIsRefusedAndKept();
    void insideAndSame_data();
    void insideAndSame();
};

void TestFolderCopy::replaceFiles_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("replaced");
    // A folder where a temporary or set-aside name must go makes that step
    // fail, as an unwritable or full target does.
    QTest::newRow("all well") << QString() << true;
    QTest::newRow("a copy fails") << ".publishing-b.txt/" << false;
    QTest::newRow("setting old files aside fails") << ".replaced-old.txt/" << false;
}

void TestFolderCopy::replaceFiles()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, replaced);
    QTemporaryDir root;
    const QString source = root.filePath("source");
    const QString target = root.filePath("target");
    QVERIFY(writeFile(source + "/a.txt", "new a"));
    QVERIFY(writeFile(source + "/b.txt", "new b"));
    QVERIFY(writeFile(source + "/sub/deep.txt", "not copied"));
    QVERIFY(writeFile(target + "/a.txt", "old a"));
    QVERIFY(writeFile(target + "/old.txt", "old only"));
    QVERIFY(writeFile(target + "/kept/inner.txt", "kept"));
    if (!obstacle.isEmpty())
        QVERIFY(QDir().mkpath(target + QLatin1Char('/') + obstacle));
    // Taken after the obstacle is made, so the obstacle too must still be there after a failure.
    const QStringList before = listing(target);

    QString error;
    QCOMPARE(CFolderCopy::replaceFiles(source, target, &error), replaced);
    QCOMPARE(error.isEmpty(), replaced);
    // On success old.txt is gone because the source has no such file, while "kept/" stays and
    // "sub/" does not arrive: only files directly in the folder are replaced.
    if (replaced)
        QCOMPARE(listing(target), (QStringList{"a.txt=new a", "b.txt=new b", "kept/"}));
    else
        QCOMPARE(listing(target), before);
    // The listing shows a subfolder by name alone, so its content needs a check of its own.
    QCOMPARE(readFile(target + "/kept/inner.txt"), QByteArray("kept"));
    QCOMPARE(listing(source), (QStringList{"a.txt=new a", "b.txt=new b", "sub/"}));
}

void TestFolderCopy::sameFolderIsRefusedAndKept_data()
{
    QTest::addColumn<QString>("targetName");
    QTest::newRow("same path") << "source";
    QTest::newRow("with dot segments") << "source/../source/.";
    QTest::newRow("through a link") << "link";
}

void TestFolderCopy::sameFolderIsRefusedAndKept()
{
    QFETCH(QString, targetName);
    QTemporaryDir root;
    const QString source = root.filePath("source");
    QVERIFY(writeFile(source + "/a.txt", "a"));
    QVERIFY(QFile::link(source, root.filePath("link")));
    QString error;
    QVERIFY(!CFolderCopy::replaceFiles(source, root.filePath(targetName), &error));
    QVERIFY(!error.isEmpty());
    // Source and target are one folder here, so clearing the target's old files would have
    // destroyed the source.
    QCOMPARE(listing(source), QStringList{"a.txt=a"});
}

void TestFolderCopy::insideAndSame_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("ancestor");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<bool>("same");
    QTest::newRow("child") << "p/child" << "p" << true << false;
    // A folder counts as inside itself, even when the two paths are spelled differently.
    QTest::newRow("itself") << "p" << "p/." << true << true;
    // As text "p2" begins with "p", so comparing bare prefixes would wrongly call it inside.
    QTest::newRow("sibling with a common prefix") << "p2" << "p" << false << false;
    QTest::newRow("parent") << "." << "p" << false << false;
}

void TestFolderCopy::insideAndSame()
{
    QFETCH(QString, folder);
    QFETCH(QString, ancestor);
    QFETCH(bool, inside);
    QFETCH(bool, same);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("p/child"));
    QVERIFY(QDir(root.path()).mkpath("p2"));
    QCOMPARE(CFolderCopy::isInside(root.filePath(folder), root.filePath(ancestor)), inside);
    QCOMPARE(CFolderCopy::isSameFolder(root.filePath(folder), root.filePath(ancestor)), same);
}

// The moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestFolderCopy)
#include "tst_foldercopy.moc"

#include "CGuardedXml.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestGuardedXml : public QObject
{
    Q_OBJECT

private slots:
    void parseRefusesWhatWouldHarmTheBuilder_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("errorLine");
        QTest::newRow("plain") << QByteArray("<SysSet><Type id=\"1\"/></SysSet>") << true << 0;
        QTest::newRow("at the nesting limit") << nested(CGuardedXml::maxDepth) << true << 0;
        QTest::newRow("one level too deep") << nested(CGuardedXml::maxDepth + 1) << false << 1;
        QTest::newRow("30000 levels") << nested(30000) << false << 1;
        QTest::newRow("deep on line 3") << QByteArray("<r>\n\n") + nested(300) + "</r>" << false
                                        << 3;
        QTest::newRow("malformed on line 2") << QByteArray("<r>\n<a></b></r>") << false << 2;
        QTest::newRow("empty") << QByteArray() << false << 0;
        // Slips the stream reader stops at but the DOM builder takes: each
        // in front of a deep tree must not let the tree through.
        const QByteArray deep = nested(30000);
        QTest::newRow("duplicate attribute, then deep")
            << QByteArray("<r a=\"1\" a=\"2\">") + deep + "</r>" << false << 1;
        QTest::newRow("reference to NUL, then deep") << QByteArray("<r>&#0;") + deep + "</r>"
                                                     << false << 1;
        QTest::newRow("reference to a surrogate, then deep")
            << QByteArray("<r>&#xD800;") + deep + "</r>" << false << 1;
        QTest::newRow("raw control character, then deep")
            << QByteArray("<r>\x01") + deep + "</r>" << false << 1;
        QTest::newRow("undeclared entity, then deep") << QByteArray("<r>&nope;") + deep + "</r>"
                                                      << false << 1;
        QTest::newRow("unknown encoding, then deep")
            << QByteArray("<?xml version=\"1.0\" encoding=\"no-such-codec\"?><r>") + deep + "</r>"
            << false << 0;
        QTest::newRow("version 1.1, then deep")
            << QByteArray("<?xml version=\"1.1\"?><r>") + deep + "</r>" << false << 0;
        QTest::newRow("deep inside a comment") << "<r><!--" + deep + "--></r>" << true << 0;
        QTest::newRow("deep inside CDATA") << "<r><![CDATA[" + deep + "]]></r>" << true << 0;
        QTest::newRow("deep inside an attribute") << "<r a=\"" + deep + "\"/>" << false << 1;
        QTest::newRow("entity declaration")
            << QByteArray("<!DOCTYPE r [<!ENTITY e \"<a/>\">]><r>&e;</r>") << false << 0;
        QTest::newRow("deep in UTF-16")
            << QByteArray("\xFF\xFE")
                   + QByteArray(reinterpret_cast<const char *>(QString::fromLatin1(deep).utf16()),
                                deep.size() * 2)
            << false << 1;
    }
    void parseRefusesWhatWouldHarmTheBuilder()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, accepted);
        QFETCH(int, errorLine);
        QDomDocument document;
        const CGuardedXml::Result result = CGuardedXml::parse(content, &document);
        QCOMPARE(result.ok, accepted);
        if (!accepted) {
            QVERIFY(!result.errorText.isEmpty());
            if (errorLine > 0)
                QCOMPARE(result.errorLine, errorLine);
            QVERIFY(document.documentElement().isNull());
        }
    }

    void loadRefusesAFileOverTheSizeLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(CGuardedXml::maxBytes + 1));
        file.close();
        QDomDocument document;
        const CGuardedXml::Result result = CGuardedXml::load(path, &document);
        QVERIFY(!result.ok);
        QVERIFY(result.describe(path).startsWith(path));
    }

    // Without namespace processing such names are kept whole; with it the
    // prefix part was dropped and the save wrote an unreadable attribute.
    void namesWithColonsSurviveSaveAndLoad_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("attribute");
        QTest::newRow("trailing colon") << QByteArray("<S><Type id=\"1\" pictur:=\"16\"/></S>")
                                        << "pictur:";
        QTest::newRow("prefixed") << QByteArray("<S><Type id=\"1\" a:b=\"16\"/></S>") << "a:b";
    }
    void namesWithColonsSurviveSaveAndLoad()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, attribute);
        QTemporaryDir dir;
        const QString path = dir.filePath("SysSet.xml");
        QDomDocument document;
        QVERIFY(CGuardedXml::parse(content, &document).ok);
        QVERIFY(CGuardedXml::save(document, path).ok);
        QDomDocument reread;
        QVERIFY(CGuardedXml::load(path, &reread).ok);
        const QDomElement type = reread.documentElement().firstChildElement("Type");
        QCOMPARE(type.attribute(attribute), QString("16"));
        QCOMPARE(type.attribute("id"), QString("1"));
    }

    // A tree built deeper than a load would take is refused before the
    // writer recurses into it; the old file stays.
    void saveRefusesADocumentNestedTooDeep()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("SysSet.xml");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("<S old=\"1\"/>");
        old.close();

        QDomDocument document;
        QDomElement parent = document.createElement("a");
        document.appendChild(parent);
        for (int level = 0; level < 10000; ++level)
            parent = parent.appendChild(document.createElement("a")).toElement();
        const CGuardedXml::Result result = CGuardedXml::save(document, path);
        QVERIFY(!result.ok);
        QVERIFY(result.errorText.contains(QString::number(CGuardedXml::maxDepth)));
        QVERIFY(CGuardedXml::serialise(document).isEmpty());
        QCOMPARE(readAll(path), QByteArray("<S old=\"1\"/>"));
    }

    void saveWritesATreeAtTheLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("SysSet.xml");
        QDomDocument document;
        QVERIFY(CGuardedXml::parse(nested(CGuardedXml::maxDepth), &document).ok);
        QVERIFY(CGuardedXml::save(document, path).ok);
        QDomDocument reread;
        QVERIFY(CGuardedXml::load(path, &reread).ok);
    }

    void saveKeepsTheOldFileWhenTheTextWouldNotLoad()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("SysSet.xml");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("<S old=\"1\"/>");
        old.close();

        QDomDocument document;
        QDomElement root = document.createElement("S");
        root.setAttribute(QString(), "16"); // serialises as =\"16\"
        document.appendChild(root);
        const CGuardedXml::Result result = CGuardedXml::save(document, path);
        QVERIFY(!result.ok);
        QCOMPARE(readAll(path), QByteArray("<S old=\"1\"/>"));
    }

    void saveWritesUtf8WithItsDeclaration()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("SysSet.xml");
        QDomDocument document;
        QVERIFY(CGuardedXml::parse(QStringLiteral("<S name=\"控制器\"/>").toUtf8(), &document).ok);
        QVERIFY(CGuardedXml::save(document, path).ok);
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY(bytes.contains(QStringLiteral("控制器").toUtf8()));
    }

    // A write that fails once the file has grown past a limit (a full disk):
    // the buffered rest fails only when flushed, and the old file must stay.
    void saveKeepsTheOldFileWhenTheDiskIsFull()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("SysSet.xml");
        QDomDocument document;
        QVERIFY(CGuardedXml::parse("<S>" + QByteArray("<T a=\"1\"/>").repeated(400) + "</S>", &document).ok);
        QVERIFY(CGuardedXml::save(document, path).ok);
        const QByteArray before = readAll(path);
        document.documentElement().setAttribute("changed", "1");

        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        const CGuardedXml::Result result = CGuardedXml::save(document, path);
        setrlimit(RLIMIT_FSIZE, &old);

        QVERIFY(!result.ok);
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"SysSet.xml"});
    }

    void saveReportsAnUnwritableFolder()
    {
        QDomDocument document;
        QVERIFY(CGuardedXml::parse("<S/>", &document).ok);
        const CGuardedXml::Result result =
            CGuardedXml::save(document, "/nonexistent-folder/SysSet.xml");
        QVERIFY(!result.ok);
        QVERIFY(!result.errorText.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGuardedXml)
#include "tst_guardedxml.moc"

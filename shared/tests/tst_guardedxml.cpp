/*
 * Exercises CGuardedXml, which turns XML bytes into a QDomDocument and writes such documents back,
 * refusing what breaks its limits. Small generators build texts of a chosen depth, width, count or
 * encoding, and data rows pair each text with the outcome expected of it. The parse and load tests
 * look at the result and at the document, which must have no root after a refusal. The save tests
 * put a file in place first where a failure must leave it untouched, then compare its bytes.
 */
#include "CGuardedXml.h"

#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// The depth counts the outermost element too: nested(2) is <a><a></a></a>. Each level costs 7
// bytes, so 30000 levels are a mere 210,000 bytes; the depth is the problem, not the size.
QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

// The text in UTF-16 of the given byte order, without a byte order mark.
QByteArray utf16(const QByteArray &latin1, QSysInfo::Endian order)
{
    QByteArray wide;
    wide.reserve(latin1.size() * 2);
    // Each Latin-1 byte equals its code point, so the other half of the unit is zero: 'R' becomes
    // 00 52 in big endian and 52 00 in little endian. Text beyond Latin-1 cannot go through here.
    for (const char c : latin1) {
        if (order == QSysInfo::BigEndian)
            wide.append('\0').append(c);
        else
            wide.append(c).append('\0');
    }
    return wide;
}

// One element with the given number of attributes.
QByteArray wideElement(int attributes)
{
    // The attributes are numbered because a repeated name would be refused as malformed before any
    // count mattered. wideElement(2) gives <r a0="" a1=""/>.
    QByteArray element("<r");
    for (int i = 0; i < attributes; ++i)
        element += " a" + QByteArray::number(i) + "=\"\"";
    return element + "/>";
}

// A root holding the given number of children, each carrying the attributes.
QByteArray siblings(int count, int attributes = 0)
{
    QByteArray child = wideElement(attributes);
    // Position 1 is the element name just after the bracket, so the children are called a and the
    // root r. siblings(2, 1) gives <r><a a0=""/><a a0=""/></r>, which is three elements with the
    // root.
    child[1] = 'a';
    return "<r>" + child.repeated(count) + "</r>";
}

// A layout device as the designer writes it: some 300 bytes, 17 attributes.
QByteArray layoutOfDevices(int devices)
{
    const QByteArray device(
        "<device controllerid=\"2\" devicenumber=\"0000020301\" deviceTypeid=\"12\" devicetypename=\"012-Manual\" "
        "devprop=\"0\" height=\"16\" imageid=\"12\" left=\"12\" loopnumber=\"1\" mark=\"Hall, first floor\" "
        "onecode=\"1\" top=\"22\" width=\"16\" zonenumber=\"000003\" hideico=\"0\" controllertype=\"240\" "
        "type=\"0\"/>\n");
    return "<Root><project name=\"site\"><zone name=\"z\">\n" + device.repeated(devices) + "</zone></project></Root>";
}

// A file that cannot be opened gives the same empty array as an empty file, so tests that read
// shipped files check for content before they use it.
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
        // Zero means that the row makes no claim about the line; the test compares lines only for
        // values above zero.
        QTest::addColumn<int>("errorLine");
        QTest::newRow("plain") << QByteArray("<SysSet><Type id=\"1\"/></SysSet>") << true << 0;
        QTest::newRow("at the nesting limit") << nested(CGuardedXml::maxDepth) << true << 0;
        QTest::newRow("one level too deep") << nested(CGuardedXml::maxDepth + 1) << false << 1;
        QTest::newRow("30000 levels") << nested(30000) << false << 1;
        QTest::newRow("deep on line 3") << QByteArray("<r>\n\n") + nested(300) + "</r>" << false
                                        << 3;
        QTest::newRow("malformed on line 2") << QByteArray("<r>\n<a></b></r>") << false << 2;
        QTest::newRow("empty") << QByteArray() << false << 0;
        QTest::newRow("name ending in a colon") << QByteArray("<S><Type pictur:=\"16\"/></S>") << false
                                                << 1;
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
        // Deeper than the limit, yet within one token's bytes.
        const QByteArray deepText = nested(2000);
        // Inside a comment or CDATA section the tags are plain characters and open no elements, so
        // this row and the next are accepted.
        QTest::newRow("deep inside a comment") << "<r><!--" + deepText + "--></r>" << true << 0;
        QTest::newRow("deep inside CDATA") << "<r><![CDATA[" + deepText + "]]></r>" << true << 0;
        // Unlike in a comment or CDATA, a bare less-than sign is not allowed in an attribute
        // value, so this text is not well formed.
        QTest::newRow("deep inside an attribute") << "<r a=\"" + deep + "\"/>" << false << 1;
        QTest::newRow("entity declaration")
            << QByteArray("<!DOCTYPE r [<!ENTITY e \"<a/>\">]><r>&e;</r>") << false << 0;
        // A second reading of the bytes guarded the builder once and read
        // these differently from it; each let the deep tree through.
        const QByteArray deeper = nested(25000);
        // A reading that takes the quote in the comment for the start of a literal skips the real
        // end of the subset and runs on to the quote in the trailing comment. It would then see
        // the "]>" there as the end and miss all 25,000 levels between.
        QTest::newRow("quote in a comment of the internal subset")
            << "<!DOCTYPE R [<!-- \" -->]><R>" + deeper + "</R><!-- \" ]> -->" << false << 1;
        // The same trap with an apostrophe, this time hidden in processing instructions before and
        // after the deep tree.
        QTest::newRow("apostrophe in a processing instruction of the subset")
            << "<!DOCTYPE R [<?p ' ?>]><R>" + deeper + "</R><?p ' ]> ?>" << false << 1;
        // A reading that counts brackets takes the one in the comment as a second opening. The
        // real end then closes just that one, and the subset seems to last until the bracket
        // before </R>, past the deep tree.
        QTest::newRow("bracket in a comment of the subset")
            << "<!DOCTYPE R [<!-- [ -->]><R>" + deeper + "]</R>" << false << 1;
        QTest::newRow("document type without a subset")
            << QByteArray("<!DOCTYPE R><R/>") << false << 1;
        // Every character takes two bytes here, one of them zero, so a search for the plain bytes
        // of a tag finds nothing in this text or in the little-endian one below.
        QTest::newRow("UTF-16BE without byte order mark")
            << utf16("<?xml version=\"1.0\" encoding=\"UTF-16BE\"?>" + deeper, QSysInfo::BigEndian)
            << false << 0;
        QTest::newRow("UTF-16LE without byte order mark")
            << utf16("<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>" + deeper, QSysInfo::LittleEndian)
            << false << 0;
        // UTF-7 can write angle brackets with letters and signs, so the repeated part holds no
        // less-than byte although it decodes to start tags.
        QTest::newRow("UTF-7")
            << "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + QByteArray("+ADw-a+AD4-").repeated(25000)
            << false << 0;
        // The escape switches to two-byte characters, and the second byte of the one that follows
        // has the value of a quote. Read byte by byte, the attribute would end there and the real
        // closing quote would open another literal that swallows the deep tree.
        QTest::newRow("ISO-2022-JP escape holding a quote")
            << "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><R x=\"\x1b$B\x30\x22\x1b(B\">" + deeper
                   + "</R>"
            << false << 1;
        // Each reference would expand to 100 nested elements, so 300 of them make 30,000 elements
        // out of fewer than 2,000 characters. The declaration must be recognised after decoding,
        // since its bytes are not plain ASCII.
        QTest::newRow("entity declaration in UTF-16")
            << QByteArray("\xFF\xFE")
                   + utf16("<!DOCTYPE R [<!ENTITY e \"" + nested(100) + "\">]><R>"
                               + QByteArray("&e;").repeated(300) + "</R>",
                           QSysInfo::LittleEndian)
            << false << 1;
        // utf16() yields units in the byte order of the machine, which has to match the
        // little-endian mark in front. The size doubles because each Latin-1 character becomes one
        // two-byte unit.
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
            // After a refusal the caller must not find half a tree in the document.
            QVERIFY(document.documentElement().isNull());
        }
    }

    // Each refusal names what was refused.
    void refusalsKeepTheirTexts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        QTest::newRow("deep") << nested(CGuardedXml::maxDepth + 1)
                              << QString("elements nested deeper than %1 levels").arg(CGuardedXml::maxDepth);
        // Both this row and the next hold a document type, but a declared entity is named as such,
        // so the two refusals stay distinguishable.
        QTest::newRow("entity") << QByteArray("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>")
                                << "entity declarations are not accepted";
        QTest::newRow("document type") << QByteArray("<!DOCTYPE r [<!-- \" -->]><r/>")
                                       << "document type declarations are not accepted";
        // Spaces alone are no XML document either. That the size is what gets named shows that the
        // bytes are counted before the content is judged.
        QTest::newRow("too large") << QByteArray(int(CGuardedXml::maxBytes) + 1, ' ')
                                   << QString("file larger than %1 bytes").arg(CGuardedXml::maxBytes);
    }
    void refusalsKeepTheirTexts()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        QDomDocument document;
        QCOMPARE(CGuardedXml::parse(content, &document).errorText, text);
    }

    // What a file may cost is bounded by its kind: the settings files and
    // catalogues, the layout.  Each limit refuses the first file past it,
    // before the reader's work on it grows (an element of 100,000 attributes
    // once took 98 s; 2,000,000 empty siblings 480 MB).
    void limitsOfEachKind_data()
    {
        QTest::addColumn<bool>("layout");
        QTest::addColumn<QByteArray>("content");
        // An empty refusal marks a row that must load.
        QTest::addColumn<QString>("refusal");
        const CXmlLimits settings = CXmlLimits::settings();
        const CXmlLimits layout = CXmlLimits::layout();
        QTest::newRow("shipped catalogue") << false << readAll(QStringLiteral(ZYN_STAGED_APP_DIR "/EventConfig.xml"))
                                           << "";
        QTest::newRow("shipped settings") << false << readAll(QStringLiteral(ZYN_STAGED_APP_DIR "/SysSet.xml")) << "";
        // The spaces alone fill the limit, and the 7 bytes of the root's tags take the file over
        // it.
        QTest::newRow("settings file past its bytes")
            << false << "<r>" + QByteArray(int(settings.maxBytes), ' ') + "</r>"
            << QString("file larger than %1 bytes").arg(settings.maxBytes);
        QTest::newRow("layout of 20,000 devices") << true << layoutOfDevices(20000) << "";
        // The very content accepted as a layout in the row above is too large for a settings file.
        QTest::newRow("layout of 20,000 devices as settings")
            << false << layoutOfDevices(20000) << QString("file larger than %1 bytes").arg(settings.maxBytes);
        // The root counts as an element, so one child fewer than the limit reaches it exactly, and
        // the next row goes one past it.
        QTest::newRow("settings at their elements") << false << siblings(settings.maxElements - 1) << "";
        QTest::newRow("settings past their elements")
            << false << siblings(settings.maxElements) << QString("more than %1 elements").arg(settings.maxElements);
        // Each child is the four bytes <a/>, so the file is only about 8 MB and it is the element
        // count that stops it, not the size.
        QTest::newRow("2,000,000 empty siblings")
            << true << siblings(2000000) << QString("more than %1 elements").arg(layout.maxElements);
        // Attributes count as nodes. With a limit of 6,000, say, 100 children would bring 6,000
        // attributes, and the 101 elements would carry the total to 6,101. Many attributes per
        // child keep the element count low, so that the node limit is the one reached; the layout
        // row works likewise.
        QTest::newRow("settings past their nodes")
            << false << siblings(settings.maxNodes / 60, 60) << QString("more than %1 nodes").arg(settings.maxNodes);
        QTest::newRow("layout past its nodes")
            << true << siblings(layout.maxNodes / 60, 60) << QString("more than %1 nodes").arg(layout.maxNodes);
        QTest::newRow("attributes at the limit") << true << wideElement(CXmlLimits::attributesPerElement) << "";
        QTest::newRow("one attribute too many")
            << true << wideElement(CXmlLimits::attributesPerElement + 1)
            << QString("more than %1 attributes on one element").arg(CXmlLimits::attributesPerElement);
        // A start tag with its attributes is one token, here 988,894 bytes long. The refusal names
        // the token's length and not the attribute count, so the length must be noticed first. The
        // 40,000 attributes below still make 388,894 bytes.
        QTest::newRow("100,000 attributes")
            << true << wideElement(100000) << QString("one token longer than %1 bytes").arg(CXmlLimits::tokenBytes);
        QTest::newRow("40,000 attributes in a settings file")
            << false << wideElement(40000) << QString("one token longer than %1 bytes").arg(CXmlLimits::tokenBytes);
        // Twice the limit leaves room for reading some way beyond it, so the row does not depend
        // on the refusal coming at the first byte too many.
        QTest::newRow("text of one token past the limit and a chunk")
            << true << "<r>" + QByteArray(2 * CXmlLimits::tokenBytes, 't') + "</r>"
            << QString("one token longer than %1 bytes").arg(CXmlLimits::tokenBytes);
        QTest::newRow("comment of one token past the limit and a chunk")
            << true << "<r><!--" + QByteArray(2 * CXmlLimits::tokenBytes, 't') + "--></r>"
            << QString("one token longer than %1 bytes").arg(CXmlLimits::tokenBytes);
    }
    void limitsOfEachKind()
    {
        QFETCH(bool, layout);
        QFETCH(QByteArray, content);
        QFETCH(QString, refusal);
        // An absent shipped file arrives here as empty content; failing at once is clearer than a
        // puzzling refusal text later.
        QVERIFY(!content.isEmpty());
        QDomDocument document;
        const CGuardedXml::Result result =
            CGuardedXml::parse(content, &document, layout ? CXmlLimits::layout() : CXmlLimits::settings());
        // The exact text is compared, so a file refused by a different limit than the row intends
        // fails the test.
        QCOMPARE(result.errorText, refusal);
        QCOMPARE(result.ok, refusal.isEmpty());
        QCOMPARE(document.documentElement().isNull(), !result.ok);
    }

    // A file on disk is held to its kind's bytes before it is read.
    void loadRefusesAFileTooLargeForItsKind()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("SysSet.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // With four bytes for each child, a quarter of the limit in children nearly or exactly
        // fills it, and the root's 7 bytes go past. A limit of 1,000,000 would give 250,000
        // children and 1,000,007 bytes.
        QVERIFY(file.write(siblings(CXmlLimits::settings().maxBytes / 4)) > 0);
        // Closing flushes what is still buffered, so that load sees the file at its full size.
        file.close();
        QDomDocument document;
        const CGuardedXml::Result refused = CGuardedXml::load(path, &document, CXmlLimits::settings());
        QCOMPARE(refused.errorText, QString("file larger than %1 bytes").arg(CXmlLimits::settings().maxBytes));
        QVERIFY(document.documentElement().isNull());
    }

    // What the files may legitimately be written in still loads, with the
    // text decoded as declared.
    void declaredEncodingsLoad_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QString text = QStringLiteral("<S name=\"控制器\"><T>火警</T></S>");
        for (const char *name : {"UTF-8", "GBK", "GB2312", "GB18030", "Big5"}) {
            // The declaration can be joined on as plain bytes because these encodings all keep
            // ASCII as it is; only the text after it goes through the codec. The sample characters
            // must exist in each of them to survive the round trip.
            const QByteArray declaration =
                QByteArray("<?xml version=\"1.0\" encoding=\"") + name + "\"?>\n";
            QTest::newRow(name) << declaration + QTextCodec::codecForName(name)->fromUnicode(text);
        }
        // XML without a declaration or byte order mark is UTF-8 by default.
        QTest::newRow("undeclared UTF-8") << text.toUtf8();
        QTest::newRow("UTF-16 with byte order mark")
            << QByteArray("\xFF\xFE")
                   + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    }
    void declaredEncodingsLoad()
    {
        QFETCH(QByteArray, content);
        QDomDocument document;
        const CGuardedXml::Result result = CGuardedXml::parse(content, &document);
        QVERIFY2(result.ok, qPrintable(result.describe("text")));
        // A correct declaration must not raise the warning that a wrong one gets.
        QCOMPARE(result.warning, QString());
        QCOMPARE(document.documentElement().attribute("name"), QStringLiteral("控制器"));
        QCOMPARE(document.documentElement().firstChildElement("T").text(), QStringLiteral("火警"));
    }

    // A text not in the encoding its declaration names never loads as
    // mojibake: UTF-8 throughout under another declaration is read as UTF-8
    // and said so; bytes that are no text of the declared encoding are
    // refused.
    void misdeclaredEncodings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("says");
        const QString text = QStringLiteral("<S name=\"控制器\"><T>火警</T></S>");
        // UTF-8 bytes may also pass as double-byte characters, so decoding as declared need not
        // fail and could quietly yield wrong text. That is why these rows expect a warning along
        // with the right characters.
        for (const char *name : {"GBK", "GB2312", "GB18030", "Big5"}) {
            const QByteArray declaration = QByteArray("<?xml version=\"1.0\" encoding=\"") + name + "\"?>\n";
            QTest::newRow(qPrintable(QStringLiteral("UTF-8 declared %1").arg(name)))
                << declaration + text.toUtf8() << true
                << QStringLiteral("declared as %1 but its text is UTF-8: read as UTF-8").arg(name);
        }
        // The other way round there is nothing to fall back on: the GBK bytes of this text are not
        // valid UTF-8, whether UTF-8 is declared or merely assumed.
        const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(text);
        QTest::newRow("GBK declared UTF-8") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + gbk
                                            << false << QStringLiteral("Encountered incorrectly encoded content");
        QTest::newRow("GBK undeclared") << gbk << false << QStringLiteral("Encountered incorrectly encoded content");
    }
    void misdeclaredEncodings()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, loads);
        QFETCH(QString, says);
        QTemporaryDir folder;
        const QString path = folder.filePath("EventConfig.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QDomDocument document;
        const CGuardedXml::Result result = CGuardedXml::load(path, &document, CXmlLimits::settings());
        QCOMPARE(result.ok, loads);
        // A file that loads is judged by its warning and a refused one by its error. Only the
        // beginning is compared, which leaves room for further detail after it.
        QVERIFY2((loads ? result.warning : result.errorText).startsWith(says),
                 qPrintable(result.describe(path) + " / " + result.warning));
        if (!loads)
            return;
        QCOMPARE(document.documentElement().attribute("name"), QStringLiteral("控制器"));
        QCOMPARE(document.documentElement().firstChildElement("T").text(), QStringLiteral("火警"));
    }

    // The tree built from the stream is the tree the DOM's own reader
    // builds: the shipped files and a text with every kind of node.
    void buildsTheTreeTheDomReaderBuilds_data()
    {
        QTest::addColumn<QByteArray>("content");
        for (const char *name : {"SysSet.xml", "EventConfig.xml"})
            QTest::newRow(name) << readAll(QStringLiteral(ZYN_SOURCE_DIR "/data/") + name);
        // The row mixes nodes before, inside and after the root with references to resolve:
        // attribute b, for example, has the value A<.
        QTest::newRow("every kind of node")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?style x?>\n<!-- head -->\n"
                          "<S a=\"1 &amp; 2\" b='&#x41;&lt;'>\n  <T>one &amp; two&#10;</T>\n"
                          "  <![CDATA[<raw>]]>\n  <U/>text<!-- c --><?p d?>\n</S>\n<!-- tail -->");
    }
    void buildsTheTreeTheDomReaderBuilds()
    {
        QFETCH(QByteArray, content);
        QVERIFY(!content.isEmpty());
        QDomDocument expected;
        // The second argument turns namespace processing off, so that prefixed names stay whole in
        // the expected tree.
        QVERIFY(expected.setContent(content, false));
        QDomDocument built;
        QVERIFY(CGuardedXml::parse(content, &built).ok);
        // Comparing two QDomDocument objects tells whether they share the same node, not whether
        // their contents are equal, so both trees are written out and the texts compared.
        QCOMPARE(built.toString(1), expected.toString(1));
    }

    void loadRefusesAFileOverTheSizeLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Resizing gives the file its length without the test having to build that much content in
        // memory.
        QVERIFY(file.resize(CGuardedXml::maxBytes + 1));
        file.close();
        QDomDocument document;
        const CGuardedXml::Result result = CGuardedXml::load(path, &document);
        QVERIFY(!result.ok);
        QVERIFY(result.describe(path).startsWith(path));
    }

    // Without namespace processing such names are kept whole; with it the
    // prefix part was dropped and the save wrote an unreadable attribute.
    // A name that is no prefixed name at all ("pictur:") is refused with
    // the whole file, so no save can write it back any other way.
    void namesWithColonsSurviveSaveAndLoad_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("attribute");
        QTest::newRow("undeclared prefix") << QByteArray("<S><Type id=\"1\" pi:cture=\"16\"/></S>")
                                           << "pi:cture";
        QTest::newRow("prefixed") << QByteArray("<S><Type id=\"1\" a:b=\"16\"/></S>") << "a:b";
        QTest::newRow("prefixed element")
            << QByteArray("<S><x:Type id=\"1\" a:b=\"16\"/></S>") << "a:b";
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
        // Fetched without a name because one of the rows calls the element x:Type.
        const QDomElement type = reread.documentElement().firstChildElement();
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
        // The loop steps down one level each time and so needs no recursion itself. With the root
        // the tree is 10001 levels deep.
        for (int level = 0; level < 10000; ++level)
            parent = parent.appendChild(document.createElement("a")).toElement();
        const CGuardedXml::Result result = CGuardedXml::save(document, path);
        QVERIFY(!result.ok);
        QVERIFY(result.errorText.contains(QString::number(CGuardedXml::maxDepth)));
        // Serialising alone has to refuse the tree as well, and it signals that by returning
        // nothing.
        QVERIFY(CGuardedXml::serialise(document).isEmpty());
        QCOMPARE(readAll(path), QByteArray("<S old=\"1\"/>"));
    }

    void saveWritesATreeAtTheLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("SysSet.xml");
        QDomDocument document;
        // Whatever depth a load accepts must also survive a save and another load; otherwise a
        // file could be opened but never stored again.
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
        // The tree is shallow, so the depth limit does not stop it. Save has to notice that the
        // text it produced could not be read back.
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
        // The input has no declaration, so the one found in the saved file was added by save.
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
        // The 400 children of 10 bytes each make the text about 4,000 bytes long, well above the
        // 1024 bytes allowed further down.
        QVERIFY(CGuardedXml::parse("<S>" + QByteArray("<T a=\"1\"/>").repeated(400) + "</S>", &document).ok);
        QVERIFY(CGuardedXml::save(document, path).ok);
        const QByteArray before = readAll(path);
        // The change makes the new text differ from the old, so a replaced file could not pass for
        // a kept one.
        document.documentElement().setAttribute("changed", "1");

        // Writing past the file size limit raises this signal, which by default ends the process.
        // Once it is ignored, the write returns an error instead, as a full disk does.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without privileges.
        limit.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        const CGuardedXml::Result result = CGuardedXml::save(document, path);
        // Restored before the checks, because a failing QVERIFY returns from the function and
        // would leave the limit in force for the tests after it.
        setrlimit(RLIMIT_FSIZE, &old);

        QVERIFY(!result.ok);
        QCOMPARE(readAll(path), before);
        // The failed attempt must not leave a second, partly written file beside the old one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"SysSet.xml"});
    }

    void saveReportsAnUnwritableFolder()
    {
        QDomDocument document;
        QVERIFY(CGuardedXml::parse("<S/>", &document).ok);
        // The folder does not exist, so no file can be created there, and save must report that
        // with a text instead of failing silently.
        const CGuardedXml::Result result =
            CGuardedXml::save(document, "/nonexistent-folder/SysSet.xml");
        QVERIFY(!result.ok);
        QVERIFY(!result.errorText.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGuardedXml)
#include "tst_guardedxml.moc"

// The layout file: how attribute values, element kinds and pictures read,
// and the ranges the writer keeps.
#include "tst_designer_layoutfile.h"

// A colour is stored as one decimal number, red + 256 * green + 65536 * blue. For (1, 2, 3) that
// is 1 + 512 + 196608 = 197121, and pure blue is 255 * 65536 = 16711680.
void TestDesignerLayoutFile::colours_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("text");
    QTest::newRow("red") << QColor(255, 0, 0) << "255";
    QTest::newRow("blue") << QColor(0, 0, 255) << "16711680";
    QTest::newRow("white") << QColor(255, 255, 255) << "16777215";
    QTest::newRow("mixed") << QColor(1, 2, 3) << "197121";
    QTest::newRow("black") << QColor(0, 0, 0) << "0";
}

// Checks both directions against the same text, so writer and reader cannot drift apart in the
// order of the channels.
void TestDesignerLayoutFile::colours()
{
    QFETCH(QColor, color);
    QFETCH(QString, text);
    QCOMPARE(XMLProjectWriter::colorText(color), text);
    QCOMPARE(XMLProject::readColor(text), color);
}

// The rows hold no expected value, because QString::toInt serves as the reference.
void TestDesignerLayoutFile::numbersReadAsToInt_data()
{
    QTest::addColumn<QString>("text");
    // Covers leading zeros, surrounding blanks, signs in odd places, a hexadecimal prefix, the
    // smallest int, a value too large for int, which toInt turns into 0, and a digit outside
    // ASCII.
    for (const char *text : {"12", "-5", "0", "007", " 7 ", "abc", "", "-", "1-2", "+3", "0x10", "123456789",
                             "1234567890", "-2147483648", "99999999999", "\u0663"})
        QTest::newRow(text) << QString::fromUtf8(text);
}

void TestDesignerLayoutFile::numbersReadAsToInt()
{
    QFETCH(QString, text);
    // The QStringRef points into text and copies nothing, so text has to outlive the call.
    QCOMPARE(CDeviceAttributes::toNumber(QStringRef(&text)), text.toInt());
}

void TestDesignerLayoutFile::missingAttributesTakeDefaults()
{
    // Three ways to have no number: letters, a lone sign and an empty value. Each reads as 0; top
    // and height are left out altogether.
    CDevice *device = onlyDevice("<device width=\"abc\" left=\"-\" controllerid=\"\"/>");
    QVERIFY(device);
    QCOMPARE(device->m_nWidth, 0);
    QCOMPARE(device->m_nX, 0);
    QCOMPARE(device->m_nControllerId, 0);
    // Type id and name are both absent: the id counts as 0, is padded to three digits and is
    // followed by a dash and an empty name.
    QCOMPARE(device->m_strDeviceTypeName, QStringLiteral("000-"));
    QVERIFY(device->m_strMark.isEmpty());
    CZone *zone = firstProject()->m_listZones.first();
    QCOMPARE(zone->m_backColor, QColor(Qt::black));
    QCOMPARE(zone->m_nType, 3);
    // A zone without left and top is not placed on the overview page, so the project's own table
    // has no entry for it.
    QVERIFY(!firstProject()->m_hashDevices.contains("Z"));
}

// The type name is stored behind its type id and a dash. The controller type sets the padding: id
// 7 becomes "007-" for 250 and "07-" for 240.
void TestDesignerLayoutFile::typeNames_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QString>("typeName");
    QTest::newRow("vex prefix") << QByteArray("controllertype=\"250\" deviceTypeid=\"7\" devicetypename=\"Smoke\"") << "007-Smoke";
    QTest::newRow("orvx prefix") << QByteArray("controllertype=\"240\" deviceTypeid=\"7\" devicetypename=\"Smoke\"") << "07-Smoke";
    // A name that already carries the prefix keeps it once, so reading a saved file does not make
    // names grow.
    QTest::newRow("already prefixed") << QByteArray("controllertype=\"250\" deviceTypeid=\"7\" devicetypename=\"007-Smoke\"") << "007-Smoke";
    QTest::newRow("missing name") << QByteArray("controllertype=\"250\" deviceTypeid=\"7\"") << "007-";
}

void TestDesignerLayoutFile::typeNames()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QString, typeName);
    CDevice *device = onlyDevice("<device " + attributes + "/>");
    QVERIFY(device);
    QCOMPARE(device->m_strDeviceTypeName, typeName);
}

// For controller type 999 the type name attribute holds the look of a text, its colour and font
// separated by "|||", with no type name in it.
void TestDesignerLayoutFile::textLook_data()
{
    QTest::addColumn<QByteArray>("typeName");
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("font");
    QTest::newRow("colour only") << QByteArray("255|||") << 255 << "";
    // What stands before the dash is dropped: "abc-255|||Arial,9" gives colour 255 and font
    // "Arial,9".
    QTest::newRow("prefixed colour and font") << QByteArray("abc-255|||Arial,9") << 255 << "Arial,9";
    // With no separator at all, the colour falls back to 0 and the font to an empty string.
    QTest::newRow("empty") << QByteArray("") << 0 << "";
}

void TestDesignerLayoutFile::textLook()
{
    QFETCH(QByteArray, typeName);
    QFETCH(int, color);
    QFETCH(QString, font);
    CDevice *device = onlyDevice("<device controllertype=\"999\" devicenumber=\"000003\" devicetypename=\"" + typeName + "\"/>");
    QVERIFY(device);
    QCOMPARE(device->m_nTextColor, color);
    QCOMPARE(device->m_strFont, font);
    QCOMPARE(device->m_strDeviceNumber, QStringLiteral("000003"));
    // The device keeps its number as text with the leading zeros, while the global counter takes
    // the numeric value 3.
    QCOMPARE(CGlobal::instance()->m_nLastTextNo, 3);
}

// Two projects share controller 3, and two devices of one zone share a number, to show which of
// the duplicates is kept in each table.
void TestDesignerLayoutFile::registrations()
{
    XMLProject reader;
    readInto("<Root>"
             "<project><zone name=\"Z\">"
             "<device controllerid=\" 3 \" controllertype=\"250\" devicenumber=\"1\" loopnumber=\"07\"/>"
             "<device controllerid=\"3\" controllertype=\"250\" devicenumber=\"2\" loopnumber=\"7\"/>"
             "<device controllerid=\"3\" controllertype=\"250\" devicenumber=\"2\" loopnumber=\"7\" mark=\"later\"/>"
             "<device controllerid=\"0\" controllertype=\"999\" devicenumber=\"000001\" loopnumber=\"99\"/>"
             "</zone></project>"
             "<project><zone name=\"Y\"><device controllerid=\"3\" controllertype=\"250\" devicenumber=\"9\"/>"
             "<device controllerid=\"5\" controllertype=\"240\" devicenumber=\"8\"/></zone></project>"
             "</Root>",
             &reader);
    // Ids are trimmed, so " 3 " and "3" are one controller, and they are listed in the order first
    // met.
    QCOMPARE(reader.m_listControllerIds, (QStringList{"3", "0", "5"}));
    CProject *first = CGlobal::instance()->m_listProjects.value(0);
    CProject *second = CGlobal::instance()->m_listProjects.value(1);
    QVERIFY(first && second);
    // These keys come from a sorted map, so "0" precedes "3" here, unlike in the reader's list.
    QCOMPARE(first->m_mapControllers.keys(), (QStringList{"0", "3"}));
    QCOMPARE(first->m_mapControllers.value("3")->nControllerType, 250);
    // Controller 3 already belongs to the first project, so within one read the second project
    // registers just 5.
    QCOMPARE(second->m_mapControllers.keys(), QStringList{"5"});
    // Loops are compared as text, which keeps "07" and "7" apart. Loop 99 of the 999 device is
    // left out.
    QCOMPARE(CGlobal::instance()->m_strListLoops, (QStringList{"07", "7"}));
    CZone *zone = first->m_listZones.first();
    // Four devices give three entries: the table key joins controller id and device number, so "3"
    // and "2" make "32" twice and the later device replaces the earlier.
    QCOMPARE(zone->m_hashDevices.size(), 3);
    QCOMPARE(zone->m_hashDevices.value("32")->m_strMark, QStringLiteral("later"));
}

void TestDesignerLayoutFile::unexpectedElementsAreSkipped()
{
    XMLProject reader;
    // Three misplaced parts: a zone inside an unknown element, a "zone" in a folder, where "zones"
    // is expected, and a device nested in another device. Each is skipped with its content, and
    // reading goes on behind it.
    readInto("<Root><project name=\"P\"><note><zone name=\"hidden\"/></note>"
             "<folder name=\"F\"><zone name=\"wrong\"><device devicenumber=\"lost\"/></zone>"
             "<zones name=\"ok\"><device devicenumber=\"kept\"><extra><device devicenumber=\"inner\"/></extra></device>"
             "</zones></folder></project></Root>",
             &reader);
    CProject *project = firstProject();
    // The one zone left lies in a folder, so the project's zone list covers zones in folders too.
    QCOMPARE(project->m_listZones.size(), 1);
    QCOMPARE(project->m_listZones.first()->name(), QStringLiteral("ok"));
    QCOMPARE(project->m_hashAllDevices.keys(), QStringList{"kept"});
    // Skipping is not an error: the line stays 0, which stands for a file read to its end.
    QCOMPARE(reader.errorLine(), 0);
}

void TestDesignerLayoutFile::deepUnknownNestingIsSkipped()
{
    // Unknown content as deep as a layout may nest is skipped whole.
    const auto nested = [](int depth) {
        return "<Root><project name=\"P\"><x>" + QByteArray("<x>").repeated(depth) + QByteArray("</x>").repeated(depth)
               + "</x><zone name=\"after\"/></project></Root>";
    };
    XMLProject reader;
    // Three levels less than the limit, plus the three fixed ones, reach the limit exactly.
    readInto(nested(CXmlLimits::depth - 3), &reader);
    QCOMPARE(reader.errorLine(), 0);
    QCOMPARE(firstProject()->m_listZones.size(), 1);
    // Nesting deep enough to exhaust the stack of a recursive skip is
    // refused at the layout's limit, and nothing after it is read.
    XMLProject deep;
    readInto(nested(1000000), &deep);
    QCOMPARE(deep.errorLine(), 1);
    // The project was opened before the limit was crossed and is kept; the zone behind the nested
    // part is not. The zone of the first read went when this read began.
    QCOMPARE(firstProject()->m_listZones.size(), 0);
}

void TestDesignerLayoutFile::zoneKindComesFromTheElement()
{
    // A zone whose "type" says folder must still be written as a zone, or
    // its devices would be lost with the next save.
    XMLProject reader;
    // Both type values, 2 and 1, contradict their elements, and both must come back as 3.
    readInto("<Root><project name=\"P\"><zone name=\"Z\" type=\"2\"><device controllerid=\"1\" devicenumber=\"7\"/>"
             "</zone><folder name=\"F\"><zones name=\"Y\" type=\"1\"/></folder></project></Root>",
             &reader);
    const QByteArray written = writeOpenProjects();
    QVERIFY(written.contains("<zone name=\"Z\" type=\"3\""));
    QVERIFY(written.contains("devicenumber=\"7\""));
    QVERIFY(written.contains("<zones name=\"Y\" type=\"3\""));
}

// Reads the same file twice, first as an ordinary read and then as a merge, so that any replacing
// or sharing between the two would show.
void TestDesignerLayoutFile::mergeReadAppendsAndRegistersAgain()
{
    const QByteArray file = "<Root><project name=\"P\"><zone name=\"Z\"><device controllerid=\"3\" devicenumber=\"1\"/>"
                            "</zone></project></Root>";
    XMLProject reader;
    readInto(file, &reader);
    CGlobal::instance()->m_bModified = true;
    // readInto does not serve here: it calls read, which would replace the open projects instead
    // of adding to them.
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    XMLProject merge;
    QVERIFY(merge.readMerge(&buffer, CGlobal::instance()->m_strProjectDir));
    QCOMPARE(CGlobal::instance()->m_listProjects.size(), 2);
    CProject *merged = CGlobal::instance()->m_listProjects.at(1);
    QCOMPARE(merged->m_nProjectKind, 0);
    // In a single read a controller id goes to the first project that uses it. The merge has its
    // own reader, so the added project registers 3 again.
    QVERIFY(merged->m_mapControllers.contains("3"));
    // A merge must not clear the mark of unsaved changes.
    QVERIFY(CGlobal::instance()->m_bModified);
}

void TestDesignerLayoutFile::missingPicturesAreListed()
{
    XMLProject reader;
    readInto("<Root><project><zone name=\"A\" picpath=\"a.png\"/><zone name=\"B\" picpath=\"floor1.jpg\"/>"
             "<folder name=\"F\" picpath=\"gone.png\"><zones name=\"C\" picpath=\"c.png\"/></folder></project></Root>",
             &reader);
    // Messages follow the order of the file. The folder's picture "gone.png" is missing too but is
    // not listed; just the pictures of zones are.
    QCOMPARE(reader.m_listMessages,
             (QStringList{QString::fromUtf8("文件:floor1.jpg不存在"), QString::fromUtf8("文件:c.png不存在")}));
    // A missing picture does not cost the zone: all three are read.
    QCOMPARE(firstProject()->m_listZones.size(), 3);
}

void TestDesignerLayoutFile::picturesOutsideTheProjectAreRefused()
{
    // A real picture one folder above the project: it exists, but a layout
    // file must not reach it.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_app.filePath("Projects/outside.png")));
    XMLProject reader;
    readInto("<Root><project><zone name=\"A\" picpath=\"../outside.png\"/>"
             "<zone name=\"B\" picpath=\"a.png\"/></project></Root>",
             &reader);
    // The refused path gets the same message as a file that does not exist.
    QCOMPARE(reader.m_listMessages, QStringList{QString::fromUtf8("文件:../outside.png不存在")});
    QCOMPARE(firstProject()->m_listZones.size(), 2);

    QGraphicsScene scene;
    // The scene builder is called directly because it has to refuse the path by itself, without
    // the reader's check before it. An invalid QSize and an untouched scene mean that nothing was
    // added.
    QCOMPARE(CSceneBuilder::addPicture(&scene, "../outside.png"), QSize());
    QVERIFY(scene.items().isEmpty());
    QVERIFY(picture.save(CGlobal::instance()->m_strProjectDir + "/inside.png"));
    // The same image inside the project folder is accepted with its real size, so the refusal
    // above was due to the path and not the picture.
    QCOMPARE(CSceneBuilder::addPicture(&scene, "inside.png"), QSize(4, 3));
}

void TestDesignerLayoutFile::hugeNumbersAreClamped_data()
{
    const int limit = CCanvasRange::maxExtent;
    QTest::addColumn<QByteArray>("element");
    // The QRect merely carries four numbers: x and y are the symbol's centre, not a corner.
    QTest::addColumn<QRect>("symbol");
    QTest::addColumn<bool>("onOverview");
    // The symbol's centre and size as read; a zone keeps its default size.
    QTest::newRow("zone at the largest int") << QByteArray("<zone name=\"S\" left=\"2147483647\" top=\"100\"/>")
                                             << QRect(limit, 108, 16, 16) << true;
    // The clamped edge -limit plus 8 lies within the range and is kept, but so far left the zone
    // is not on the overview page.
    QTest::newRow("zone at the smallest int") << QByteArray("<zone name=\"S\" left=\"-2147483648\" top=\"100\"/>")
                                              << QRect(-limit + 8, 108, 16, 16) << false;
    // The width is clamped before it is halved, which gives x = 10 + limit / 2; top is clamped,
    // and so is top plus 8.
    QTest::newRow("folder of the largest size")
        << QByteArray("<folder name=\"S\" left=\"10\" top=\"2147483647\" width=\"2147483647\" height=\"16\"/>")
        << QRect(10 + limit / 2, limit, limit, 16) << true;
    // Negative sizes become 0, so centre and corner coincide at 10, 10.
    QTest::newRow("folder of negative size")
        << QByteArray("<folder name=\"S\" left=\"10\" top=\"10\" width=\"-2147483648\" height=\"-4\"/>")
        << QRect(10, 10, 0, 0) << true;
    // The centre's y is -limit + 20 / 2. A device lies on its zone's page, so it does not appear
    // among the project's overview symbols.
    QTest::newRow("device") << QByteArray("<zone name=\"Z\"><device controllerid=\"1\" devicenumber=\"S\" "
                                          "left=\"2147483647\" top=\"-2147483647\" width=\"2147483647\" height=\"20\"/></zone>")
                            << QRect(limit, -limit + 10, limit, 20) << false;
}

void TestDesignerLayoutFile::hugeNumbersAreClamped()
{
    QFETCH(QByteArray, element);
    QFETCH(QRect, symbol);
    QFETCH(bool, onOverview);
    XMLProject reader;
    // The project's own size is clamped as well: the largest int to the limit, and -1 to 0.
    readInto("<Root><project width=\"2147483647\" height=\"-1\">" + element + "</project></Root>", &reader);
    CProject *project = firstProject();
    QCOMPARE(project->m_nProjectWidth, CCanvasRange::maxExtent);
    QCOMPARE(project->m_nProjectHeight, 0);
    // "S" is a device number in one row and the name of a zone or folder in the others. Without
    // such a device, the first zone's symbol is taken, or the first folder's when there is no
    // zone.
    const CDevice *record = project->m_hashAllDevices.value("S");
    if (!record)
        record = project->m_listZones.isEmpty() ? project->m_listFolders.value(0)->m_pDevice
                                                : project->m_listZones.first()->m_pDevice;
    QCOMPARE(QRect(record->m_nX, record->m_nY, record->m_nWidth, record->m_nHeight), symbol);
    // A wrapped place used to drop a placed symbol from the overview page.
    QCOMPARE(project->m_hashDevices.contains("S"), onOverview);

    // Written back, every number is again within the range and reads the same.
    const QByteArray written = writeOpenProjects();
    XMLProject again;
    // This read replaces the open projects, so project and record must not be used below it.
    readInto(written, &again);
    // Compares two writes with each other and not with the input, whose numbers were changed by
    // clamping.
    QCOMPARE(writeOpenProjects(), written);
}

void TestDesignerLayoutFile::writerKeepsPlacesInRange()
{
    XMLProject reader;
    readInto("<Root><project><zone name=\"Z\"><device controllerid=\"1\" devicenumber=\"D\"/></zone></project></Root>",
             &reader);
    CDevice *device = firstProject()->m_hashAllDevices.value("D");
    QVERIFY(device);
    // Places an edit could leave beyond the range: the corner is computed
    // without overflow and clamped like the rest.
    device->m_nX = std::numeric_limits<int>::min();
    device->m_nWidth = std::numeric_limits<int>::max();
    device->m_nY = std::numeric_limits<int>::max();
    // A negative height is written as 0, and the top edge, beyond the range as well, is written as
    // the limit.
    device->m_nHeight = -2;
    const QString written = QString::fromUtf8(writeOpenProjects());
    const QString limit = QString::number(CCanvasRange::maxExtent);
    // The sign is part of the pattern: an edge that had wrapped round to a positive number would
    // be clamped to the limit without the minus and fail here.
    QVERIFY2(written.contains(QStringLiteral("left=\"-%1\"").arg(limit)), qPrintable(written));
    QVERIFY2(written.contains(QStringLiteral("width=\"%1\"").arg(limit)), qPrintable(written));
    QVERIFY2(written.contains(QStringLiteral("top=\"%1\"").arg(limit)), qPrintable(written));
    QVERIFY2(written.contains(QStringLiteral("height=\"0\"")), qPrintable(written));
}

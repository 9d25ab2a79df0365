// Checks the staged event and fault catalogue as each of its three readers
// sees it: the configuration tool (device types, record events, fault names,
// boards), the server (controller codes) and the monitoring client (device
// events, system events). The readers themselves live in their programs; the
// small views here only walk the file the way those readers do.

#include <QColor>
#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QtTest>

namespace {

// One event as the server files it under its controller code.
struct CatalogEntry
{
    // The number of the enclosing category for a device event; a system event has its own
    // EventData here.
    int group = 0;
    // 0 stands for "no such entry" in the lookups below, which works because
    // controllerCodesFitTheirSource() refuses 0 in the file.
    int comData = 0;
    int eventData = 0;
    // 1 for an occurrence, 0 for a restoration.
    int property = 0;
    QString name;
    QString secondName;
    // Keeps the two kinds apart, since their EventData numbers are checked for uniqueness
    // separately.
    bool system = false;
};

// One device-event category as the monitoring client reads it.
struct Category
{
    int code = 0;
    QString name;
    QString color;
    QString sound;
    QString treePicture;
    int width = 0;
    int height = 0;
};

// A missing or unreadable attribute gives 0 as well, so where the difference matters the tests ask
// for the attribute itself.
int number(const QDomElement &element, const QString &attribute)
{
    return element.attribute(attribute).toInt();
}

// Looks at direct children only. An empty tag matches child elements of any name, which
// readEventSections() uses to take whatever a category holds.
QList<QDomElement> childElements(const QDomElement &parent, const QString &tag)
{
    QList<QDomElement> result;
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        result << e;
    return result;
}

// Finds the tag at any depth, in document order, unlike childElements().
QList<QDomElement> descendants(const QDomElement &parent, const QString &tag)
{
    QList<QDomElement> result;
    const QDomNodeList nodes = parent.elementsByTagName(tag);
    for (int i = 0; i < nodes.count(); ++i)
        result << nodes.at(i).toElement();
    return result;
}

// The group is handed in because a device event does not carry it: it comes from the parent
// element.
CatalogEntry entryOf(const QDomElement &e, int group, bool system)
{
    return {group, number(e, "ComData"), number(e, "EventData"), number(e, "EventProperty"),
            e.attribute("name"), e.attribute("EventPropertyName"), system};
}

} // namespace

class tst_EventConfig : public QObject
{
    Q_OBJECT

    QDomDocument m_document;
    // Filled by initTestCase() and judged in fileIsWellFormed(): a failure raised in
    // initTestCase() itself would keep all the other tests from running.
    QString m_parseError;
    // Device events first, then system events, restorations included.
    QList<CatalogEntry> m_entries;
    // By category number; a second category with the same number would replace the first.
    QMap<int, Category> m_categories;

    QDomElement root() const { return m_document.documentElement(); }

    // The first of these elements holds the device events and the last one the system events.
    QList<QDomElement> eventTypes() const { return childElements(root(), "EventType"); }

    // Tool sections are looked for only after DevType, as the tool does.
    QDomElement toolSection(const QString &name) const
    {
        // Searching on from DevType makes a section placed before it come out null, and so does a
        // missing DevType. It also keeps the section DevEvent apart from the categories of the
        // same name inside EventType.
        const QDomElement devType = root().firstChildElement("DevType");
        return name == "DevType" ? devType : devType.nextSiblingElement(name);
    }

    // The entries of one kind as the client keeps them: those with property 0 are left out.
    QList<CatalogEntry> takenEntries(bool system) const
    {
        QList<CatalogEntry> result;
        for (const CatalogEntry &entry : m_entries) {
            if (entry.system == system && entry.property != 0)
                result << entry;
        }
        return result;
    }

    CatalogEntry takenEntry(int eventData, bool system) const
    {
        // The last match wins, and no match leaves the default entry, whose controller code is 0.
        // Callers test that code before they trust the rest.
        CatalogEntry found;
        for (const CatalogEntry &entry : takenEntries(system)) {
            if (entry.eventData == eventData)
                found = entry;
        }
        return found;
    }

    void readEventSections()
    {
        const QList<QDomElement> types = eventTypes();
        // Taking first() of an empty list is not allowed; the entries then stay empty and the
        // tests that need them fail by themselves.
        if (types.isEmpty())
            return;
        for (const QDomElement &devEvent : descendants(types.first(), "DevEvent")) {
            // The category's number becomes the group of each event below it: an event in category
            // 7 gets group 7, whatever its own EventData.
            const int group = number(devEvent, "EventData");
            m_categories.insert(group, {group, devEvent.attribute("name"), devEvent.attribute("Color"),
                                        devEvent.attribute("Sound"), devEvent.attribute("Pic4Tree"),
                                        number(devEvent, "Width"), number(devEvent, "Height")});
            for (const QDomElement &event : childElements(devEvent, QString()))
                m_entries << entryOf(event, group, false);
        }
        // A system event is its own group, so EventData 17 gives group 17.
        for (const QDomElement &sysEvent : descendants(types.last(), "SysEvent"))
            m_entries << entryOf(sysEvent, number(sysEvent, "EventData"), true);
    }

    // A failed check returns from this helper only; the test is marked as failed, but its caller
    // goes on with the next statement.
    static void verifyUniqueLowBytes(const QList<QDomElement> &elements, const QString &where)
    {
        QSet<int> seen;
        for (const QDomElement &e : elements) {
            // Only the low byte counts, so ids 1 and 257 would clash.
            const int key = number(e, "id") & 0xFF;
            QVERIFY2(!seen.contains(key), qPrintable(QString("%1: id %2 twice").arg(where).arg(key)));
            seen.insert(key);
        }
    }

private slots:
    void initTestCase()
    {
        // The folder comes from the build, and the catalogue must have been copied there before
        // the test runs. Without the file no test can say anything, so this check may stop them
        // all.
        QFile file(QStringLiteral(ZYN_APP_DIR) + "/EventConfig.xml");
        QVERIFY2(file.open(QIODevice::ReadOnly), "EventConfig.xml is not staged in the application folder");
        int line = 0;
        int column = 0;
        // On failure the parser's message is kept and its position added; on success the text is
        // cleared, since empty means well formed.
        if (!m_document.setContent(&file, true, &m_parseError, &line, &column))
            m_parseError += QString(" at %1:%2").arg(line).arg(column);
        else
            m_parseError.clear();
        readEventSections();
    }

    void fileIsWellFormed()
    {
        QVERIFY2(m_parseError.isEmpty(), qPrintable(m_parseError));
        QVERIFY(!root().isNull());
    }

    void toolSectionHasUniqueIds_data()
    {
        // Pairs a section with the element whose ids must differ inside it.
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("item");
        QTest::newRow("device types") << "DevType" << "Type";
        QTest::newRow("record events") << "DevEvent" << "Event";
        QTest::newRow("fault names") << "DevFaultName" << "Type";
        QTest::newRow("boards") << "Board" << "Card";
    }

    void toolSectionHasUniqueIds()
    {
        QFETCH(QString, section);
        QFETCH(QString, item);
        const QDomElement element = toolSection(section);
        QVERIFY2(!element.isNull(), qPrintable(section + " missing or placed before DevType"));
        const QList<QDomElement> items = descendants(element, item);
        // An empty section would pass the uniqueness check without having shown anything.
        QVERIFY(!items.isEmpty());
        verifyUniqueLowBytes(items, section);
    }

    void deviceTypesAreComplete()
    {
        // The first pass gathers the types that have fault names, each with at least one; the
        // second then looks up every device type in that set.
        QSet<int> faultNameTypes;
        for (const QDomElement &type : descendants(toolSection("DevFaultName"), "Type")) {
            QVERIFY2(!descendants(type, "FaultType").isEmpty(), qPrintable(type.attribute("Name")));
            faultNameTypes.insert(number(type, "id"));
        }
        for (const QDomElement &type : descendants(toolSection("DevType"), "Type")) {
            const QString where = "device type " + type.attribute("id");
            QVERIFY2(!type.attribute("Name").isEmpty(), qPrintable(where));
            QVERIFY2(faultNameTypes.contains(number(type, "id")), qPrintable(where + " has no fault names"));
            const QList<QDomElement> events = descendants(type, "Event");
            QVERIFY2(!events.isEmpty(), qPrintable(where));
            // Ids need to differ within one device type only; another type may use them again.
            verifyUniqueLowBytes(events, where);
            // Ties the tool's sections to the client's: each event of a device type must point to
            // a category that exists.
            for (const QDomElement &event : events)
                QVERIFY2(m_categories.contains(number(event, "EventType")), qPrintable(where));
        }
    }

    void namedDeviceTypesPresent_data()
    {
        QTest::addColumn<int>("type");
        // One row per number, so a missing type is reported by itself.
        for (int type : {1, 12, 13, 28, 51, 82, 83, 84, 96, 97})
            QTest::newRow(qPrintable(QString::number(type))) << type;
    }

    void namedDeviceTypesPresent()
    {
        QFETCH(int, type);
        bool found = false;
        for (const QDomElement &e : descendants(toolSection("DevType"), "Type"))
            found = found || number(e, "id") == type;
        QVERIFY(found);
    }

    void boardKindsPresent_data()
    {
        // Matched against the card's "type" attribute; the card's "id" is what
        // toolSectionHasUniqueIds() checks.
        QTest::addColumn<int>("slotType");
        QTest::newRow("single loop") << 106;
        QTest::newRow("double loop or loop card") << 6;
        QTest::newRow("network card") << 7;
        QTest::newRow("network card in an Orvx slot") << 77;
        QTest::newRow("empty slot") << 99;
    }

    void boardKindsPresent()
    {
        QFETCH(int, slotType);
        bool found = false;
        for (const QDomElement &card : descendants(toolSection("Board"), "Card"))
            found = found || number(card, "type") == slotType;
        QVERIFY(found);
    }

    // The server turns every child node of a device category into an entry, a
    // comment or text node included (as controller code 0).
    void deviceCategoriesHoldOnlyEvents()
    {
        QVERIFY(!eventTypes().isEmpty());
        const QList<QDomElement> categories = descendants(eventTypes().first(), "DevEvent");
        QVERIFY(!categories.isEmpty());
        for (const QDomElement &category : categories) {
            // Goes through all nodes, not just elements, as childElements() would pass over the
            // very comments and texts looked for. Indentation does no harm, because the parser
            // drops text made of white space alone.
            const QDomNodeList children = category.childNodes();
            QVERIFY(children.count() > 0);
            for (int i = 0; i < children.count(); ++i) {
                const QDomElement event = children.at(i).toElement();
                QVERIFY2(!event.isNull(), qPrintable("non-element child in category " + category.attribute("name")));
                // Asks for presence, because a missing EventProperty would read as 0 and pass for
                // a restoration.
                for (const char *attribute : {"ComData", "EventData", "EventProperty", "name"})
                    QVERIFY2(event.hasAttribute(attribute), attribute);
            }
        }
        QVERIFY(!descendants(eventTypes().last(), "SysEvent").isEmpty());
    }

    void controllerCodesAreUnique()
    {
        // One set for device and system events together: a controller code has to lead to a single
        // entry in the whole catalogue.
        QSet<int> seen;
        for (const CatalogEntry &entry : qAsConst(m_entries)) {
            QVERIFY2(!seen.contains(entry.comData), qPrintable(QString("ComData %1 twice").arg(entry.comData)));
            seen.insert(entry.comData);
        }
    }

    void clientCodesAreUnique_data()
    {
        QTest::addColumn<bool>("system");
        QTest::newRow("device events") << false;
        QTest::newRow("system events") << true;
    }

    void clientCodesAreUnique()
    {
        QFETCH(bool, system);
        QSet<int> seen;
        // Restorations are left out, as they share the number of their occurrence: code 9 has
        // EventData 7, which is also the number of the fault it ends.
        for (const CatalogEntry &entry : takenEntries(system)) {
            QVERIFY2(!seen.contains(entry.eventData), qPrintable(QString("EventData %1 twice").arg(entry.eventData)));
            seen.insert(entry.eventData);
        }
    }

    // Controllers send a signed byte; codes outside it are made by the server
    // itself (derived restorations) or by the client's own link.
    void controllerCodesFitTheirSource()
    {
        // The codes outside the range -128 to 127 that are allowed; a new one has to be added here
        // or the test fails.
        const QSet<int> internal{913, 915, 916, 920, 921};
        for (const CatalogEntry &entry : qAsConst(m_entries)) {
            QVERIFY2(entry.comData != 0, qPrintable(entry.name));
            QVERIFY2((entry.comData >= -128 && entry.comData <= 127) || internal.contains(entry.comData),
                     qPrintable(QString::number(entry.comData)));
        }
    }

    // Occurrences are odd and restorations even for the server, while the
    // client reads the same value as occurred 1 / restored 0 and skips 0.
    void propertiesAndGroupsFitBothReaders()
    {
        for (const CatalogEntry &entry : qAsConst(m_entries)) {
            const QString where = QString("ComData %1").arg(entry.comData);
            // Only 0 and 1 mean the same to both: a 2 would be even, a restoration, for the
            // server, yet not 0 and so taken by the client.
            QVERIFY2(entry.property == 0 || entry.property == 1, qPrintable(where));
            // The remote centre tells controller events from device events by group > 9.
            if (entry.system)
                QVERIFY2(entry.group >= 10, qPrintable(where));
            else
                QVERIFY2(entry.group >= 1 && entry.group <= 9, qPrintable(where));
            // The occurrence is sought by the same EventData among entries of the same kind. For
            // code 9 that is a device event with EventData 7 and property 1.
            if (entry.property == 0)
                QVERIFY2(takenEntry(entry.eventData, entry.system).comData != 0,
                         qPrintable(where + " restores an event that has no occurrence"));
        }
    }

    void categoriesAreComplete_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        // The order is the numbering: the first name belongs to category 1 and the eighth to
        // category 8.
        const QStringList names{"火警", "预警", "监管", "启动", "反馈", "请求", "故障", "屏蔽"};
        for (int code = 1; code <= names.size(); ++code)
            QTest::newRow(qPrintable(names.at(code - 1))) << code << names.at(code - 1);
    }

    void categoriesAreComplete()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QVERIFY(m_categories.contains(code));
        // A copy taken after the check above, since value() would give an empty category for a
        // missing code.
        const Category category = m_categories.value(code);
        QCOMPARE(category.name, name);
        // Accepts whatever QColor can read, a colour name or a "#" form.
        QVERIFY2(QColor::isValidColor(category.color), qPrintable(category.color));
        QVERIFY(!category.sound.isEmpty());
        QVERIFY(!category.treePicture.isEmpty());
        QVERIFY(category.width > 0 && category.height > 0);
        // The category's own entry gives its tab, button and tree counter.
        const CatalogEntry own = takenEntry(code, false);
        // Category 7, for example, must contain an occurrence whose EventData is also 7 and which
        // bears the category's name.
        QCOMPARE(own.group, code);
        QCOMPARE(own.name, name);
    }

    void deviceEventNumbersPresent_data()
    {
        QTest::addColumn<int>("eventData");
        QTest::addColumn<int>("group");
        QTest::newRow("value report") << 4000 << 2;
        // Nineteen numbers, each of which must lie in category 7.
        for (int code = 7100; code <= 7118; ++code)
            QTest::newRow(qPrintable(QString::number(code))) << code << 7;
    }

    void deviceEventNumbersPresent()
    {
        QFETCH(int, eventData);
        QFETCH(int, group);
        const CatalogEntry entry = takenEntry(eventData, false);
        // Tells a missing event from one in the wrong group; without it an absent number would
        // show up as group 0.
        QVERIFY(entry.comData != 0);
        QCOMPARE(entry.group, group);
        QVERIFY(!entry.name.isEmpty());
        QVERIFY(!entry.secondName.isEmpty());
    }

    void systemEventsPresent_data()
    {
        QTest::addColumn<int>("eventData");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("secondName");
        // The second name is the text of EventPropertyName. An empty one in a row means that it is
        // not checked, not that the file must leave it empty.
        QTest::newRow("10") << 10 << "控制器关机" << "控制器开机";
        QTest::newRow("11") << 11 << "控制器复位" << QString();
        QTest::newRow("13") << 13 << "主电故障" << "主电正常";
        QTest::newRow("14") << 14 << "备电故障" << "备电正常";
        QTest::newRow("16") << 16 << "控制器消音" << QString();
        QTest::newRow("17") << 17 << "控制器通讯故障" << "控制器通讯正常";
        QTest::newRow("19") << 19 << "控制器对时" << QString();
        QTest::newRow("20") << 20 << "网络通讯故障" << "网络通讯正常";
        QTest::newRow("21") << 21 << "远程通讯故障" << "远程通讯正常";
        QTest::newRow("23") << 23 << "控制器自检" << QString();
        // Numbered on from 24 in this order, so the first is 24 and the eleventh 34; a name put in
        // between would shift all those after it.
        const QStringList modes{"手动允许", "自动允许", "喷洒允许", "手动禁止", "自动禁止", "部分自动",
                                "模拟联动", "喷洒禁止", "操作级别-0", "操作级别-I", "操作级别-II"};
        for (int i = 0; i < modes.size(); ++i)
            QTest::newRow(qPrintable(QString::number(24 + i))) << 24 + i << modes.at(i) << QString();
    }

    void systemEventsPresent()
    {
        QFETCH(int, eventData);
        QFETCH(QString, name);
        QFETCH(QString, secondName);
        const CatalogEntry entry = takenEntry(eventData, true);
        QVERIFY(entry.comData != 0);
        QCOMPARE(entry.name, name);
        if (!secondName.isEmpty())
            QCOMPARE(entry.secondName, secondName);
        // CatalogEntry does not keep the colours, so the element is looked up again by its
        // controller code, which controllerCodesAreUnique() holds to one entry.
        for (const QDomElement &e : descendants(eventTypes().last(), "SysEvent")) {
            if (number(e, "ComData") == entry.comData) {
                QVERIFY(QColor::isValidColor(e.attribute("Color0")));
                QVERIFY(QColor::isValidColor(e.attribute("Color1")));
            }
        }
    }

    void namedControllerCodes_data()
    {
        QTest::addColumn<int>("comData");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("eventData");
        QTest::addColumn<int>("property");
        // Several codes may lead to one event: 9 and 913 both restore event 7 of group 7.
        QTest::newRow("device back to normal") << 9 << 7 << 7 << 0;
        QTest::newRow("derived fault restored") << 913 << 7 << 7 << 0;
        QTest::newRow("derived feedback restored") << 915 << 5 << 5 << 0;
        QTest::newRow("derived request restored") << 916 << 6 << 6 << 0;
        QTest::newRow("link supervision") << 17 << 17 << 17 << 1;
        QTest::newRow("reset") << 11 << 11 << 11 << 1;
    }

    void namedControllerCodes()
    {
        QFETCH(int, comData);
        QFETCH(int, group);
        QFETCH(int, eventData);
        QFETCH(int, property);
        CatalogEntry found;
        // Searches the full list and not takenEntry(), which would never find the restorations
        // among these rows.
        for (const CatalogEntry &entry : qAsConst(m_entries)) {
            if (entry.comData == comData)
                found = entry;
        }
        // Compared first, so that a code absent from the catalogue fails here as 0 and not as a
        // wrong group.
        QCOMPARE(found.comData, comData);
        QCOMPARE(found.group, group);
        QCOMPARE(found.eventData, eventData);
        QCOMPARE(found.property, property);
    }
};

// QColor only parses text here, which works without a GUI application.
QTEST_GUILESS_MAIN(tst_EventConfig)
#include "tst_eventconfig.moc"

#include "CGlobal.h"
#include "CProject.h"
#include "CTestFiles.h"
#include "XMLProject.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <malloc.h>

// Heap memory in use, read from the allocator: it sees what a load keeps
// whatever allocates it (objects, container nodes, strings), and it needs no
// clock, so these tests say the same on a slow machine.
namespace {

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

// Every section adds one device type of its own, the shape that made each
// section a copy of all before it.
QByteArray sysSetOfSections(int sections)
{
    QByteArray content = "<?xml version=\"1.0\"?><SysSet>";
    for (int index = 0; index < sections; ++index) {
        const QByteArray number = QByteArray::number(index);
        content += "<S" + number + "><DeviceType><Type id=\"" + number + "\" picture=\"" + QByteArray::number(index + 1)
            + "\" name=\"T\"/></DeviceType></S" + number + ">";
    }
    return content + "<VexFireController/></SysSet>";
}

QByteArray layoutOfDevices(int zones, int devicesPerZone)
{
    QByteArray content = "<Root><project name=\"P\" width=\"1024\" height=\"768\"><folder name=\"F\" left=\"10\" top=\"10\">";
    for (int zone = 0; zone < zones; ++zone) {
        const QByteArray zoneNumber = QByteArray::number(zone);
        const bool inFolder = zone < zones / 2;
        content += (inFolder ? "<zones name=\"Z" : "<zone name=\"Z") + zoneNumber + "\" picpath=\"p" + zoneNumber
            + ".png\" left=\"30\" top=\"30\">";
        for (int device = 0; device < devicesPerZone; ++device) {
            // Every tenth device repeats the key of the one before it.
            const int number = device - (device % 10 == 9 ? 1 : 0);
            content += "<device controllerid=\"" + zoneNumber + "\" devicenumber=\"" + QByteArray::number(number)
                + "\" controllertype=\"250\" devicetypename=\"Smoke\" loopnumber=\"1\" left=\"40\" top=\"50\"/>";
        }
        content += inFolder ? "</zones>" : "</zone>";
        if (zone == zones / 2 - 1)
            content += "</folder>";
    }
    return content + "</project></Root>";
}

void readLayout(const QByteArray &content)
{
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    XMLProject reader;
    reader.read(&buffer);
}

} // namespace

class TestDesignerMemory : public QObject
{
    Q_OBJECT
private slots:
    void manySectionsKeepLinearMemory();
    void rereadFreesThePreviousLayout();
};

void TestDesignerMemory::manySectionsKeepLinearMemory()
{
    QTemporaryDir app;
    CGlobal global(app.path());
    const QString path = global.m_strProjectDir + "/SysSet.xml";
    QVERIFY(CTestFiles::write(path, sysSetOfSections(10)));
    global.loadSysSet();

    qint64 kept[2] = {0, 0};
    const int sizes[2] = {2000, 4000};
    for (int run = 0; run < 2; ++run) {
        QVERIFY(CTestFiles::write(path, sysSetOfSections(sizes[run])));
        global.m_hashDevicePicture = CDevicePictureTable();
        const qint64 before = heapInUse();
        global.loadSysSet();
        kept[run] = heapInUse() - before;
        // The last section still sees every entry before it.
        QCOMPARE(global.deviceImageId(sizes[run] - 1, 250), sizes[run]);
        QCOMPARE(global.deviceImageId(0, 250), 1);
    }
    const QString figures = QStringLiteral("%1 bytes kept, then %2").arg(kept[0]).arg(kept[1]);
    // A copy of the table per section kept tens of kilobytes per section.
    QVERIFY2(kept[1] < sizes[1] * 1024, qPrintable(figures));
    // Twice the file, about twice the memory; a copy per section made it four times.
    QVERIFY2(kept[1] < kept[0] * 3, qPrintable(figures));
}

void TestDesignerMemory::rereadFreesThePreviousLayout()
{
    const QByteArray layout = layoutOfDevices(20, 100);
    readLayout(layout);
    QCOMPARE(CGlobal::instance()->m_listProjects.value(0)->m_hashAllDevices.size(), 90);
    readLayout(layout);
    const qint64 afterSecond = heapInUse();
    for (int round = 0; round < 3; ++round)
        readLayout(layout);
    const qint64 growth = heapInUse() - afterSecond;
    // 2,000 device records leaked per read came to several hundred kilobytes.
    QVERIFY2(growth < 32 * 1024, qPrintable(QStringLiteral("%1 bytes more after three reads").arg(growth)));

    CProject *project = CGlobal::instance()->m_listProjects.value(0);
    QCOMPARE(project->m_listZones.size(), 20);
    QCOMPARE(project->m_listFolders.size(), 1);
    project->deleteItems();
    delete project;
    CGlobal::instance()->m_listProjects.clear();
}

QTEST_MAIN(TestDesignerMemory)
#include "tst_designer_memory.moc"

/*
 * Supplies what the layout file tests share: in-memory reading and writing, two scope guards, a
 * sample document and the test class. State passes through the CGlobal singleton: readInto fills
 * its project list through an XMLProject, the lookup helpers take projects and devices from that
 * list, and writeOpenProjects turns it back into bytes. The pointers the lookups return therefore
 * stay valid after the reader is gone, but not after closeProjects. The guards change process-wide
 * state, the current project folder or the file size limit, and put it back when they leave scope.
 */
#pragma once

// The layout file reader and writer: the test class, the sample file and the
// helpers its three source files share.

#include "CCanvasRange.h"
#include "CDevice.h"
#include "CDeviceAttributes.h"
#include "CFakeLayoutShell.h"
#include "CGlobal.h"
#include "CLayoutFile.h"
#include "CProject.h"
#include "CSceneBuilder.h"
#include "CTestFiles.h"
#include "CZone.h"
#include "Folder.h"
#include "XMLProject.h"
#include "XMLProjectWriter.h"

#include "CRecordingMessageSink.h"

#include <QBuffer>
#include <QGraphicsScene>
#include <QImage>

#include <limits>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// The malformed samples lack this declaration, so finding it at the start of a file tells a
// completed save from the damaged content.
const char *const kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The writer is handed no project; what it writes comes from the global list, so the layout has to
// be read first.
inline QByteArray writeOpenProjects()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    XMLProjectWriter writer;
    writer.writeProject(&buffer);
    return buffer.data();
}

// The buffer ends with this call, so the reader may be asked afterwards only for what it kept,
// such as its messages and error line.
inline XMLProject *readInto(const QByteArray &content, XMLProject *reader)
{
    QBuffer buffer;
    // QBuffer ignores setData while it is open, so the content goes in before open.
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    reader->read(&buffer);
    return reader;
}

// Null when no project is open, as after reading an empty file, because value(0) on a list of
// pointers falls back to a null pointer.
inline CProject *firstProject()
{
    return CGlobal::instance()->m_listProjects.value(0);
}

// Wraps the element in one zone "Z" of an unnamed project. Returns null unless that zone holds
// exactly one device, so a test should check the result before using it.
inline CDevice *onlyDevice(const QByteArray &deviceElement)
{
    XMLProject reader;
    readInto(QByteArray("<Root><project><zone name=\"Z\">") + deviceElement + "</zone></project></Root>", &reader);
    CZone *zone = firstProject()->m_listZones.value(0);
    return zone && zone->m_hashDevices.size() == 1 ? zone->m_hashDevices.begin().value() : nullptr;
}

// Drops the open projects the way a new read does.
inline void closeProjects()
{
    CGlobal *global = CGlobal::instance();
    for (CProject *project : qAsConst(global->m_listProjects)) {
        project->deleteItems();
        delete project;
    }
    // The list holds plain pointers that now dangle, so it is emptied before anything can look up
    // a project.
    global->m_listProjects.clear();
}

// A fresh project folder as the current project for one test; the previous
// one comes back however the test ends.
class ScratchProjectDir
{
public:
    ScratchProjectDir() : m_saved(CGlobal::instance()->m_strProjectDir)
    {
        CGlobal::instance()->m_strProjectDir = m_dir.path();
    }
    // This body runs before the members are destroyed, so the global path is back in place by the
    // time QTemporaryDir removes the folder.
    ~ScratchProjectDir() { CGlobal::instance()->m_strProjectDir = m_saved; }

    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString path() const { return m_dir.path(); }

private:
    QString m_saved;
    QTemporaryDir m_dir;
};

// Writes beyond a size fail as on a full disk, until the guard ends.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_original);
        // Crossing the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write returns an error instead.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = m_original;
        // Just the soft limit drops. The hard limit keeps its value, which lets an unprivileged
        // process raise the soft one again at the end.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the handler; in the other order a write in between could
        // still end the process.
        setrlimit(RLIMIT_FSIZE, &m_original);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    struct rlimit m_original;
    void (*m_previousHandler)(int);
};

// Compared byte for byte with a save, so indentation, attribute order and escapes such as &amp;
// and &lt; must match the writer's exactly. A zone stands between two folders, one of them empty,
// so the order of mixed siblings counts too.
const QByteArray kSample =
    QByteArray(kHeader) +
    "<Root>\n"
    "    <project name=\"Site\" width=\"1024\" height=\"768\" backpic=\"site.png\" backcolor=\"255\" bIsDisplaybyUser=\"1\">\n"
    "        <folder name=\"F\" picpath=\"f.png\" username=\"bob\" backcolor=\"8421504\" height=\"16\" left=\"92\" top=\"42\" width=\"16\">\n"
    "            <zones name=\"F1\" type=\"3\" backcolor=\"16711680\" description=\"first floor\" picpath=\"\" height=\"768\" left=\"-8\" top=\"-8\" width=\"1024\" username=\"\">\n"
    "                <device controllerid=\"2\" devicenumber=\"0201001\" deviceTypeid=\"12\" devicetypename=\"012-Manual &amp; &quot;call&quot;\" devprop=\"0\" height=\"16\" imageid=\"12\" left=\"12\" loopnumber=\"1\" mark=\"Hall &lt;A&gt;\" onecode=\"1\" top=\"22\" width=\"16\" zonenumber=\"000003\" hideico=\"0\" controllertype=\"200\" type=\"0\"/>\n"
    "            </zones>\n"
    "        </folder>\n"
    "        <zone name=\"A\" type=\"3\" backcolor=\"0\" description=\"\" picpath=\"a.png\" height=\"768\" left=\"292\" top=\"142\" width=\"1024\" username=\"carol\">\n"
    "            <device controllerid=\"1\" devicenumber=\"000012\" deviceTypeid=\"0\" devicetypename=\"16777215|||Arial,9,-1,5,50,0,0,0,0,0\" devprop=\"0\" height=\"20\" imageid=\"0\" left=\"40\" loopnumber=\"99\" mark=\"Exit\" onecode=\"0\" top=\"30\" width=\"60\" zonenumber=\"000000\" hideico=\"0\" controllertype=\"999\" type=\"0\"/>\n"
    "            <device controllerid=\"1\" devicenumber=\"01010203\" deviceTypeid=\"7\" devicetypename=\"07-Smoke\" devprop=\"3\" height=\"15\" imageid=\"5\" left=\"93\" loopnumber=\"2\" mark=\"\" onecode=\"3\" top=\"43\" width=\"15\" zonenumber=\"1234567\" hideico=\"1\" controllertype=\"240\" type=\"1\"/>\n"
    "        </zone>\n"
    "        <folder name=\"G\" picpath=\"\" username=\"\" backcolor=\"0\" height=\"16\" left=\"-8\" top=\"-8\" width=\"16\"/>\n"
    "    </project>\n"
    "</Root>\n";

} // namespace

// QtTest calls initTestCase once, and init and cleanup around each test function and each of its
// data rows. A slot ending in _data supplies the rows for the slot of the same name.
class TestDesignerLayoutFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newProjectFile();
    void sampleReadsIntoTheModel();
    void sampleWritesBackByteIdentical();
    void writerFollowsTheTreeOrder();
    void emptyProjectListWritesBareRoot();
    void deviceNumberRules_data();
    void deviceNumberRules();
    void rewrittenNumbersAreStable();
    void writerRegistersLoopsExceptNinetyNine();
    void colours_data();
    void colours();
    void numbersReadAsToInt_data();
    void numbersReadAsToInt();
    void missingAttributesTakeDefaults();
    void typeNames_data();
    void typeNames();
    void textLook_data();
    void textLook();
    void registrations();
    void unexpectedElementsAreSkipped();
    void zoneKindComesFromTheElement();
    void deepUnknownNestingIsSkipped();
    void mergeReadAppendsAndRegistersAgain();
    void missingPicturesAreListed();
    void picturesOutsideTheProjectAreRefused();
    void hugeNumbersAreClamped_data();
    void hugeNumbersAreClamped();
    void writerKeepsPlacesInRange();
    void loadWritesNewLayoutWhenMissing();
    void malformedFileIsReportedAndKept_data();
    void malformedFileIsReportedAndKept();
    void malformedFileWithoutBackupIsNotSavedOver();
    void everyTruncationReadsSafely();
    void failedSaveKeepsOldFileAndModifiedFlag();
    void unopenableSaveIsReported();
    void unreadableLayoutIsNotSavedOver();
    void messageTextShowsTenMessages();

private:
    // Lives as long as the test object, so its folder serves all tests; ScratchProjectDir gives a
    // test a folder of its own instead.
    QTemporaryDir m_app;
};

// The layout designer's config.xml: read through the layout file as the
// designer opens a project, saved, read and saved again.  Well-formed input
// must be saved well-formed, and the second save must equal the first; a
// file the reader found malformed must not be saved over unless the
// operator agrees, which the answering message boxes never do.  The input is
// also merged into an open project, as the merge dialog does, and whatever
// the merge made of it must be saved well-formed.
#include "CGlobal.h"
#include "CLayoutFile.h"
#include "FuzzSupport.h"
#include "XMLProject.h"
#include "XMLProjectWriter.h"

#include <QBuffer>

namespace {

const char *const kOpenProject =
    "<Root><project name=\"Site\" width=\"1024\" height=\"768\">"
    "<folder name=\"F\"><zones name=\"F1\"><device controllerid=\"2\" devicenumber=\"0201001\" deviceTypeid=\"12\""
    " loopnumber=\"1\" onecode=\"1\" left=\"12\" top=\"22\" width=\"16\" height=\"16\" controllertype=\"200\"/>"
    "</zones></folder><zone name=\"A\"/></project></Root>";

void read(XMLProject &reader, const QByteArray &content, bool merge)
{
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    if (merge)
        reader.readMerge(&buffer, QString());
    else
        reader.read(&buffer);
}

void checkMerge(const QByteArray &content)
{
    XMLProject open;
    read(open, kOpenProject, false);
    XMLProject merged;
    read(merged, content, true);
    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    XMLProjectWriter writer;
    writer.writeProject(&saved);
    if (!FuzzSupport::isWellFormedXml(saved.data()))
        FuzzSupport::fail("a merged layout was saved malformed", saved.data());
}

QByteArray saveLayout(const QString &path)
{
    if (!CLayoutFile::save(nullptr))
        return QByteArray();
    return FuzzSupport::readFile(path);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    CGlobal::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), static_cast<int>(size));
    checkMerge(content);
    CGlobal *global = CGlobal::instance();
    global->m_strProjectDir = FuzzSupport::freshFolder();
    global->m_strProjectFile = global->m_strProjectDir + QStringLiteral("/fuzz.prj");
    const QString path = CLayoutFile::layoutPath();
    FuzzSupport::writeFile(path, content);

    CLayoutFile::load();
    const bool damaged = !CLayoutFile::damagedBackup().isEmpty();
    const QByteArray first = saveLayout(path);
    if (damaged) {
        if (FuzzSupport::readFile(path) != content)
            FuzzSupport::fail("a malformed layout was saved over without the operator's consent");
        if (FuzzSupport::readFile(CLayoutFile::damagedBackup()) != content)
            FuzzSupport::fail("the backup of a malformed layout differs from it");
        return 0;
    }
    if (!FuzzSupport::isWellFormedXml(content))
        return 0;
    if (first.isNull())
        FuzzSupport::fail("a well-formed layout could not be saved");
    if (!FuzzSupport::isWellFormedXml(first))
        FuzzSupport::fail("a well-formed layout was saved malformed", first);
    CLayoutFile::load();
    if (!CLayoutFile::damagedBackup().isEmpty())
        FuzzSupport::fail("the saved layout reads as malformed", first);
    const QByteArray second = saveLayout(path);
    if (second != first)
        FuzzSupport::fail("saving the saved layout again changed it", first + "\n----\n" + second);
    return 0;
}

#include "FuzzSupport.h"

#include "CMessageSink.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cstdio>
#include <cstdlib>

// The font library keeps its caches for the process; the first window a
// target opens (a progress dialog) fills them.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace FuzzSupport {

namespace {

void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
        std::abort();
    }
}

QString &folderPath()
{
    static QString path;
    return path;
}

} // namespace

void initialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietHandler);
    // Never destroyed: tearing the offscreen platform down at exit leaks
    // by itself, which the leak checker would pin on the last input.
    static QApplication *application = new QApplication(*argc, *argv);
    Q_UNUSED(application);
    CMessageSink::setHandler([](const CMessageSink::Message &message) { return message.defaultButton; });
    // Targets that write files run several times faster on a RAM file
    // system; the temporary folder serves where there is none.
    const QString ram = QStringLiteral("/dev/shm");
    const QDir base = QFileInfo(ram).isDir() && QFileInfo(ram).isWritable() ? QDir(ram) : QDir::temp();
    folderPath() = base.filePath(QStringLiteral("zyn_fuzz_%1").arg(QCoreApplication::applicationPid()));
}

QString freshFolder()
{
    QDir folder(folderPath());
    folder.removeRecursively();
    QDir().mkpath(folder.path());
    return folder.path();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isWellFormedXml(const QByteArray &content)
{
    QXmlStreamReader reader(content);
    bool sawElement = false;
    while (!reader.atEnd()) {
        reader.readNext();
        sawElement = sawElement || reader.isStartElement();
    }
    return sawElement && !reader.hasError();
}

void fail(const char *what, const QByteArray &detail)
{
    std::fprintf(stderr, "PROPERTY FAILED: %s\n%s\n", what, detail.constData());
    std::abort();
}

uint8_t Input::byte()
{
    return atEnd() ? 0 : m_data[m_offset++];
}

quint16 Input::word()
{
    const quint16 high = byte();
    return static_cast<quint16>(high << 8 | byte());
}

QByteArray Input::bytes()
{
    const size_t length = byte();
    const size_t available = atEnd() ? 0 : m_size - m_offset;
    const size_t taken = length < available ? length : available;
    QByteArray result(reinterpret_cast<const char *>(m_data + m_offset), static_cast<int>(taken));
    m_offset += taken;
    return result;
}

QByteArray Input::rest()
{
    const size_t available = atEnd() ? 0 : m_size - m_offset;
    QByteArray result(reinterpret_cast<const char *>(m_data + m_offset), static_cast<int>(available));
    m_offset = m_size;
    return result;
}

} // namespace FuzzSupport

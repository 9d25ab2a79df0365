#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Set-up shared by the fuzz targets.  Everything here is for the fuzzing
// process only; nothing of it reaches a program.
namespace FuzzSupport {

// A headless QApplication (offscreen platform), a log that drops everything
// below a fatal message, and message boxes answered with their default
// button.  Call once, from LLVMFuzzerInitialize.
void initialize(int *argc, char ***argv);

// A folder of its own for this process, emptied on every call.
QString freshFolder();

bool writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);

// True when the bytes are one well-formed XML document.
bool isWellFormedXml(const QByteArray &content);

// Stops the run with the reason when a property of the code under test fails.
[[noreturn]] void fail(const char *what, const QByteArray &detail = QByteArray());

// Reads the input piece by piece; reads past the end give zeros and empty texts.
class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_offset >= m_size; }
    uint8_t byte();
    quint16 word();
    // Up to a length byte's worth of raw bytes.
    QByteArray bytes();
    // Everything that is left.
    QByteArray rest();
    QString text() { return QString::fromUtf8(bytes()); }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_offset = 0;
};

} // namespace FuzzSupport

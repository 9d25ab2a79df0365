// The monitoring client's SysSet.xml / InnerSysSet.xml reader: its tables,
// and an application setting changed and saved.  A save reported as done
// must leave a file that loads with the new value; a refused one must leave
// the file as it was.
#include "FuzzSupport.h"
#include "XmlLoadConfig.h"

namespace {

// Section, key and value come from the end of the input so that the XML in
// front of them mutates as a whole.
struct SettingChange
{
    QString section = QStringLiteral("Main");
    QString key = QStringLiteral("a");
    QString value = QStringLiteral("2");
};

SettingChange changeOf(const QByteArray &content)
{
    SettingChange change;
    const int marker = content.lastIndexOf("\n#");
    if (marker < 0)
        return change;
    const QList<QByteArray> parts = content.mid(marker + 2).split('|');
    if (parts.size() == 3) {
        change.section = QString::fromUtf8(parts[0]);
        change.key = QString::fromUtf8(parts[1]);
        change.value = QString::fromUtf8(parts[2]);
    }
    return change;
}

bool isPlainName(const QString &name)
{
    if (name.isEmpty() || !name.at(0).isLetter())
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QString path = FuzzSupport::freshFolder() + QStringLiteral("/SysSet.xml");
    FuzzSupport::writeFile(path, content);
    const SettingChange change = changeOf(content);

    bool saved = false;
    {
        XmlLoadConfig config(path);
        config.readDeviceTypes();
        config.readInnerDeviceTypes();
        config.appSettings(change.section);
        saved = config.setAppSetting(change.section, change.key, change.value);
    }
    const QByteArray after = FuzzSupport::readFile(path);
    if (!saved) {
        if (after != content)
            FuzzSupport::fail("a refused setting changed the file");
        return 0;
    }
    XmlLoadConfig reread(path);
    if (!reread.isLoaded())
        FuzzSupport::fail("a saved setting left a file that does not load", after);
    // Attribute values pass through XML's whitespace normalisation; a plain
    // name and value must come back exactly.
    if (isPlainName(change.key) && isPlainName(change.value)
        && reread.appSettings(change.section).value(change.key) != change.value)
        FuzzSupport::fail("a saved setting did not come back", after);
    return 0;
}

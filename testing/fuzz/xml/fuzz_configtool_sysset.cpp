// The configuration tool's SysSet.xml: read for both controller families,
// then every settings writer run on it.  A save that reports success must
// leave a file that loads again with every other attribute as it was; a
// save that fails must leave the file as it was.
#include "CConfig.h"
#include "CSysSetFile.h"
#include "FuzzSupport.h"

#include <QDomDocument>
#include <QStack>

#include <functional>

namespace {

// Every element in document order with its tag and attributes, walked
// without recursion so a deep document cannot exhaust the stack here.
QList<QPair<QString, QMap<QString, QString>>> elements(const QDomDocument &document)
{
    QList<QPair<QString, QMap<QString, QString>>> result;
    QStack<QDomElement> pending;
    if (!document.documentElement().isNull())
        pending.push(document.documentElement());
    while (!pending.isEmpty()) {
        const QDomElement element = pending.pop();
        result.append({element.tagName(), CSysSetFile::attributeMap(element)});
        QList<QDomElement> children;
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            children.prepend(child);
        for (const QDomElement &child : children)
            pending.push(child);
    }
    return result;
}

// Runs one writer and checks the file it leaves against the one before.
void checkWriter(const char *name, const QString &path, const QMap<QString, QString> &written,
                 const std::function<bool()> &write)
{
    const QByteArray oldContent = FuzzSupport::readFile(path);
    QDomDocument beforeDocument;
    const bool loadedBefore = CSysSetFile::load(path, &beforeDocument);
    const bool saved = write();
    const QByteArray after = FuzzSupport::readFile(path);
    if (!saved) {
        if (after != oldContent)
            FuzzSupport::fail(name, "a failed save changed the file");
        return;
    }
    QDomDocument afterDocument;
    if (!CSysSetFile::load(path, &afterDocument))
        FuzzSupport::fail(name, "a successful save left a file that does not load:\n" + after);
    if (!loadedBefore)
        FuzzSupport::fail(name, "an unreadable file was saved over");
    const auto oldElements = elements(beforeDocument);
    const auto newElements = elements(afterDocument);
    if (oldElements.size() != newElements.size())
        FuzzSupport::fail(name, "the save changed the number of elements:\n" + after);
    for (int i = 0; i < oldElements.size(); ++i) {
        QMap<QString, QString> before = oldElements[i].second;
        QMap<QString, QString> now = newElements[i].second;
        // A settings element may take the written value of a key or keep
        // what it had; nothing else may change.
        if (oldElements[i].first == QLatin1String("SysSettings")) {
            for (auto it = written.cbegin(); it != written.cend(); ++it) {
                const bool kept = before.contains(it.key()) == now.contains(it.key())
                                  && before.value(it.key()) == now.value(it.key());
                if (!kept && now.value(it.key()) != it.value())
                    FuzzSupport::fail(name, "a setting was written wrong:\n" + after);
                before.remove(it.key());
                now.remove(it.key());
            }
        }
        if (oldElements[i].first != newElements[i].first || before != now)
            FuzzSupport::fail(name, "the save changed what it was not asked to:\n" + oldContent + "\n----\n" + after);
    }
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
    const QString folder = FuzzSupport::freshFolder();
    const QString path = CSysSetFile::pathIn(folder);
    FuzzSupport::writeFile(path, content);

    CConfig *config = CConfig::instance();
    config->m_strFolder = folder;
    config->m_mapControllers = {{1, {QStringLiteral("1号"), QStringLiteral("JB-QB-ZYNO500火灾报警控制器")}}};
    for (int family : {250, 240}) {
        config->m_nControllerType = family;
        config->loadSysSet(false);
        config->statusText(1, 2);
        config->statusText(3, 255);
        config->deviceTypeName(1);
        config->controllerTypeInfo(QStringLiteral("1号"));
    }

    const QString name = QStringLiteral("工程&<\"名'>\n");
    const QString note = QStringLiteral("\t备注 ]]> &amp;");
    checkWriter("writeProjectInfo", path, {{"projectName", name}, {"projectNote", note}},
                [&] { return config->writeProjectInfo(name, note, folder); });
    checkWriter("saveMaxZone", path, {{"MaxZone", "2147483647"}},
                [&] { return config->saveMaxZone(2147483647); });
    checkWriter("saveMasterController", path, {{"MasterController", "-3"}},
                [&] { return config->saveMasterController(QStringLiteral("-3")); });
    checkWriter("saveConnectionMode", path, {{"Mode", "1"}}, [&] { return config->saveConnectionMode(1, folder); });
    return 0;
}

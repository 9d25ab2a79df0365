// The project's SysSet.xml as the device-type dialog reads it: the
// catalogue fills the table, every row is edited (one renamed, the next
// cleared) and saved, which reads the file again and rewrites it.  A file
// saved must load again.  The dialog is never shown.
#include "CConfig.h"
#include "CGuardedXml.h"
#include "CMessageSink.h"
#include "ChangeXML.h"
#include "FuzzSupport.h"

#include <QDomDocument>
#include <QTableWidget>
#include <cstddef>
#include <cstdint>

namespace {
bool g_saved = false;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    CMessageSink::setHandler([](const CMessageSink::Message &message) {
        g_saved = g_saved || message.text == QStringLiteral("保存成功");
        return message.defaultButton;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::Input input(data, size);
    const QString folder = FuzzSupport::freshFolder();
    const QString project = folder + QStringLiteral("/Projects/p");
    const QString path = project + QStringLiteral("/SysSet.xml");
    const int family = input.byte() % 2 ? 240 : 250;
    FuzzSupport::writeFile(path, input.rest());
    CConfig *config = CConfig::instance();
    config->setApplicationFolder(folder);
    config->m_strFolder = project;
    config->m_nControllerType = family;
    config->m_mapDeviceType.clear();
    config->m_mapSlaveType.clear();
    config->loadSysSet(true);
    {
        ChangeXML dialog(nullptr, project);
        QTableWidget *table = dialog.table();
        for (int row = 0; row < table->rowCount(); ++row) {
            if (QTableWidgetItem *name = table->item(row, ChangeXML::NameColumn))
                name->setText(row % 2 ? QString() : QStringLiteral("类型%1").arg(row));
        }
        g_saved = false;
        dialog.on_savePushButton_clicked();
    }
    if (g_saved) {
        QDomDocument again;
        if (!CGuardedXml::load(path, &again).ok)
            FuzzSupport::fail("a saved SysSet.xml does not load", FuzzSupport::readFile(path).left(4096));
    }
    return 0;
}

#pragma once

// 分区 ▸ 设置分区 as the engineer uses it: the zones node's menu entry
// chosen with the mouse, the count typed into the dialog's field in place of
// what it held. How the dialog is left is the caller's step.
#include "DelZoneDialog.h"
#include "WindowJourney.h"

#include <QLineEdit>
#include <QPointer>

#include <memory>

namespace ZoneCountJourney {

// The dialog with the count typed; none, with the reason as a warning, when
// it did not open.
inline QPointer<DelZoneDialog> typeZoneCount(MainWindow &window, const QString &count)
{
    using namespace WindowJourney;
    // Shared with the watch that sees the dialog open: it may outlive this call.
    auto opened = std::make_shared<QPointer<DelZoneDialog>>();
    CommandClicks::whenModal<DelZoneDialog>(&window, [opened](DelZoneDialog *shown) { *opened = shown; });
    if (!chooseFromTreeMenu(window.treeView(), child(window, projectNode(window), QStringLiteral("分区")),
                            QStringLiteral("设置分区"))
        || !QTest::qWaitFor([opened] { return !opened->isNull(); })) {
        qWarning() << "设置分区 did not open";
        return nullptr;
    }
    QPointer<DelZoneDialog> dialog = *opened;
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("cmbCount"));
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, count);
    return dialog;
}

} // namespace ZoneCountJourney

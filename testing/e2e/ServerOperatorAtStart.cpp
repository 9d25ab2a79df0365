// Compiled only into the server's test build (see this folder's
// CMakeLists.txt).  With ZYN_DRILL_CONTROLLER set to "id|name|link", the
// server's operator adds that controller once the window shows and starts
// it (CServerOperator), with the operator password
// ZYN_DRILL_OPERATOR_PASSWORD.  Nothing is written around the window; once
// the row is started the file ZYN_DRILL_OPERATOR_DONE names, if any, is
// made, for the site waiting on it.  A step the window does not offer
// within its time is printed as a warning, which the site shows when it
// fails.  With ZYN_DRILL_SHOTS naming a folder, the screen is kept there as
// <ZYN_DRILL_OPERATOR_SHOTS first name>.png with the dialog filled in and as
// <second name>.png once the row is started.
#include "CServerOperator.h"

#include <QCoreApplication>
#include <QFile>

namespace {

void noteDone(const QString &path)
{
    QFile marker(path);
    if (!path.isEmpty() && !marker.open(QIODevice::WriteOnly))
        qWarning("server operator: %s could not be made", qPrintable(path));
}

void startOperator()
{
    const QStringList controller = qEnvironmentVariable("ZYN_DRILL_CONTROLLER").split(QLatin1Char('|'));
    if (controller.size() != 3)
        return;
    CServerOperator::Plan plan;
    plan.id = controller.at(0);
    plan.name = controller.at(1);
    plan.link = controller.at(2);
    plan.password = qEnvironmentVariable("ZYN_DRILL_OPERATOR_PASSWORD");
    plan.shotFolder = qEnvironmentVariable("ZYN_DRILL_SHOTS");
    plan.shotNames = qEnvironmentVariable("ZYN_DRILL_OPERATOR_SHOTS").split(QLatin1Char('|'));
    const QString marker = qEnvironmentVariable("ZYN_DRILL_OPERATOR_DONE");
    plan.done = [marker] { noteDone(marker); };
    new CServerOperator(plan, QCoreApplication::instance());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startOperator)

#include "CImportBound.h"

#include <QApplication>
#include <QProgressDialog>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace {

// Steps between two calls of the handler: a call costs next to nothing, so
// the operator's click is seen within a millisecond or so of work.
constexpr int kStepsPerCall = 1000;
// Events are handled at most this often while the work runs.
constexpr qint64 kEventsEveryMs = 20;

int &dialogDelay()
{
    static int milliseconds = 400;
    return milliseconds;
}

sqlite3 *handleOf(const QSqlDatabase &database)
{
    if (!database.isOpen() || !database.driver())
        return nullptr;
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

CImportBound::CImportBound(const QSqlDatabase &database, qint64 budget, QWidget *dialogParent, bool withDialog)
    : m_pHandle(handleOf(database)), m_nBudget(budget), m_bWithDialog(withDialog), m_pDialogParent(dialogParent)
{
    m_started.start();
    if (!m_pHandle)
        return;
    m_nOldValueLimit = sqlite3_limit(m_pHandle, SQLITE_LIMIT_LENGTH, kMostValueBytes);
    sqlite3_progress_handler(m_pHandle, kStepsPerCall, &CImportBound::onProgress, this);
}

CImportBound::~CImportBound()
{
    if (m_pHandle) {
        sqlite3_progress_handler(m_pHandle, 0, nullptr, nullptr);
        sqlite3_limit(m_pHandle, SQLITE_LIMIT_LENGTH, m_nOldValueLimit);
    }
    delete m_pDialog;
}

void CImportBound::setDialogDelay(int milliseconds)
{
    dialogDelay() = milliseconds;
}

QString CImportBound::problem() const
{
    switch (m_stop) {
    case Cancelled: return tr("导入已取消");
    case OverBudget: return tr("控制器数据库需要的处理超过上限，导入已停止");
    default: return QString();
    }
}

int CImportBound::onProgress(void *bound)
{
    // Non-zero interrupts the statement, which then fails as interrupted.
    return static_cast<CImportBound *>(bound)->keepGoing() ? 0 : 1;
}

bool CImportBound::keepGoing()
{
    if (m_stop != NotStopped)
        return false;
    m_nSteps += kStepsPerCall;
    if (m_nSteps > m_nBudget) {
        m_stop = OverBudget;
        return false;
    }
    // A program without widgets (a fuzz run) has no one to ask.
    if (!m_bWithDialog || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    const qint64 now = m_started.elapsed();
    if (now < dialogDelay() || (m_nLastEventsMs >= 0 && now - m_nLastEventsMs < kEventsEveryMs))
        return true;
    m_nLastEventsMs = now;
    if (!m_pDialog)
        showDialog();
    // Datagrams wait in their sockets until the import is over: a link's
    // handler must not start another import of the same file meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    if (m_pDialog && !m_pDialog->wasCanceled())
        return true;
    m_stop = Cancelled;
    return false;
}

void CImportBound::showDialog()
{
    m_pDialog = new QProgressDialog(tr("正在导入控制器数据库..."), tr("取消"), 0, 0, m_pDialogParent);
    m_pDialog->setWindowTitle(tr("导入控制器"));
    m_pDialog->setWindowModality(Qt::ApplicationModal);
    m_pDialog->setMinimumDuration(0);
    m_pDialog->setAutoReset(false);
    m_pDialog->setAutoClose(false);
    m_pDialog->show();
}

/*
 * Sends each job as one GET and turns the answer into events. open only stores the base address; a
 * job command builds the command text, startRequest puts it into the URL, and httpReadyRead
 * gathers the body until httpFinished drops, redirects or parses it. The body and redirect count
 * are kept as properties of the reply, so parallel requests do not mix. A reply stays in
 * m_inFlight until release takes it out, and the cancel flag is shared by them all.
 */
#include "CIOHttp.h"

#include "CHttpCommandText.h"
#include "CHttpReplyParser.h"

#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QPointer>

Q_LOGGING_CATEGORY(lcHttp, "zyn.http")

namespace {

const char bodyProperty[] = "zynBody";
const char redirectsProperty[] = "zynRedirects";

} // namespace

CIOHttp::CIOHttp()
{
    connect(&m_manager, &QNetworkAccessManager::sslErrors, this, &CIOHttp::sslErrors);
}

CIOHttp::~CIOHttp()
{
    for (QNetworkReply *reply : qAsConst(m_inFlight)) {
        // Disconnected first, because abort emits finished at once and httpFinished would change
        // the list during this loop.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

bool CIOHttp::open(const QString &text)
{
    m_url = QUrl(text, QUrl::TolerantMode);
    return true;
}

void CIOHttp::receiveData(QVariant device)
{
    m_recordQueue.append(device.value<CDevice>());
}

void CIOHttp::receiveEvent(QVariant event)
{
    m_currentEvent = event.value<CEvent>();
    if (m_currentEvent.m_nIoKey != transportKey)
        return;
    switch (m_currentEvent.m_nCommand) {
    case 8: cancel(); break;
    case 1: sendQuery(); break;
    case 0: sendDownLoad(); break;
    default: break;
    }
}

void CIOHttp::sendQuery()
{
    startRequest(CHttpCommandText::query(m_currentEvent));
}

void CIOHttp::sendDownLoad()
{
    const QString text = CHttpCommandText::download(m_recordQueue);
    qCDebug(lcHttp) << "url--" << text;
    // The text already holds the records; left in the queue, they would be sent again with the
    // next download.
    m_recordQueue.clear();
    startRequest(text);
}

void CIOHttp::startRequest(const QString &commandText, int redirects)
{
    // A cancel ends the requests it found; a new job is not cancelled.
    if (redirects == 0) {
        // A redirect count of zero marks a new job. A followed redirect skips this block and keeps
        // the query of its target address.
        m_cancelled = false;
        m_url.setQuery(commandText, QUrl::TolerantMode);
    }
    QNetworkReply *reply = m_manager.get(QNetworkRequest(m_url));
    reply->setProperty(redirectsProperty, redirects);
    m_inFlight.append(reply);
    connect(reply, &QNetworkReply::readyRead, this, &CIOHttp::httpReadyRead);
    connect(reply, &QNetworkReply::finished, this, &CIOHttp::httpFinished);
}

void CIOHttp::httpReadyRead()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    QByteArray body = reply->property(bodyProperty).toByteArray() + reply->readAll();
    if (body.size() > maxBodyBytes) {
        qCWarning(lcHttp) << "reply from" << reply->url() << "exceeds" << maxBodyBytes << "bytes; request stopped";
        // The abort leads to httpFinished with an error set, which releases the reply, so nothing
        // is released here.
        reply->abort();
        return;
    }
    reply->setProperty(bodyProperty, body);
}

void CIOHttp::httpFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // Covers replies that finished normally after the cancel as well as aborted ones; their bodies
    // are not parsed.
    if (m_cancelled) {
        release(reply);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcHttp) << "request" << reply->url() << "failed:" << reply->errorString();
        release(reply);
        return;
    }
    if (followRedirect(reply))
        return;
    const QByteArray body = reply->property(bodyProperty).toByteArray();
    qCDebug(lcHttp) << "string---" << body;
    // Released before the events go out, since a slot may start another job or delete this object;
    // the body was copied above.
    release(reply);
    QPointer<CIOHttp> self(this);
    for (const CEvent &event : CHttpReplyParser::parse(body)) {
        emit sendEvent(QVariant::fromValue(event));
        if (!self)
            return;
    }
}

// Returns true when the reply has been dealt with, even if the redirection was refused, so the
// caller must not touch it again. False leaves the reply unreleased for normal reading.
bool CIOHttp::followRedirect(QNetworkReply *reply)
{
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (target.isEmpty())
        return false;
    const QUrl from = reply->url();
    // A relative target such as /b takes its scheme and host from the address just requested.
    const QUrl next = from.resolved(target);
    const int redirects = reply->property(redirectsProperty).toInt() + 1;
    release(reply);
    const QString scheme = next.scheme().toLower();
    const bool safeScheme = scheme == QLatin1String("https")
        || (scheme == QLatin1String("http") && from.scheme().toLower() != QLatin1String("https"));
    if (!safeScheme) {
        qCWarning(lcHttp) << "redirection to" << next << "refused";
        return true;
    }
    // The first redirection counts as 1, so five are followed and the sixth is stopped.
    if (redirects > maxRedirects) {
        qCWarning(lcHttp) << "more than" << maxRedirects << "redirections; request to" << next << "stopped";
        return true;
    }
    // The redirected address is the base of later requests too.
    m_url = next;
    startRequest(QString(), redirects);
    return true;
}

void CIOHttp::release(QNetworkReply *reply)
{
    m_inFlight.removeAll(reply);
    reply->disconnect(this);
    reply->deleteLater();
}

void CIOHttp::cancel()
{
    m_recordQueue.clear();
    // Set before the aborts, whose finished signals are handled inside this loop and must already
    // see the flag.
    m_cancelled = true;
    // A copy, because each abort makes release remove its reply from m_inFlight.
    const QList<QNetworkReply *> running = m_inFlight;
    for (QNetworkReply *reply : running)
        reply->abort();
}

void CIOHttp::sslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    qCWarning(lcHttp) << "certificate error, request to" << reply->url() << "stopped:" << errors;
    reply->abort();
}

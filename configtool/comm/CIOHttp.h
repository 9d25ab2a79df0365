#pragma once

#include "CDevice.h"
#include "CEvent.h"
#include "CIODevice.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>
#include <QUrl>

// A transport that carries the controller's command texts over HTTP: every
// query and every download is one GET whose URL query is the command text,
// and the body of the answer is read as upload records.  No job engine: no
// acknowledgement, resend or time-out.
//
// Each request is read through its own reply, so a second request never
// takes the body or the end of the first.  A certificate error stops the
// request; redirections are followed a few times, never to another scheme
// than http or https nor from https down to http.
class CIOHttp : public CIODevice
{
    Q_OBJECT

public:
    static constexpr int transportKey = 4;
    static constexpr int maxRedirects = 5;
    static constexpr int maxBodyBytes = 1024 * 1024;

    CIOHttp();
    ~CIOHttp() override;

    bool open(const QString &text) override;
    void sendDownLoad() override;
    void sendQuery() override;

    QUrl url() const { return m_url; }
    QList<QNetworkReply *> requestsInFlight() const { return m_inFlight; }
    bool isCancelled() const { return m_cancelled; }

public slots:
    void receiveData(QVariant device) override;
    void receiveEvent(QVariant event) override;
    void cancel();
    void httpFinished();
    void httpReadyRead();
    void sslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    void startRequest(const QString &commandText, int redirects = 0);
    void release(QNetworkReply *reply);
    bool followRedirect(QNetworkReply *reply);

    QList<CDevice> m_recordQueue;
    CEvent m_currentEvent;
    QUrl m_url;
    QNetworkAccessManager m_manager;
    QList<QNetworkReply *> m_inFlight;
    bool m_cancelled = false;
};

// The HTTP transport's reply path as a controller drives it: the input is
// the raw response (status line, headers, body) to every request of one
// query, redirections included.  The fake controller serves as the proxy of
// every request, so no redirection leaves the loopback address.  The
// transport must end every request, follow no more redirections than its
// limit, keep to http and https, and decode no more events than bytes.
#include "CEvent.h"
#include "CFakeHttpController.h"
#include "CIOHttp.h"
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray response(reinterpret_cast<const char *>(data), int(size));
    CFakeHttpController controller;
    if (!controller.listen())
        FuzzSupport::fail("the fake controller cannot listen");
    // Enough answers for the first request, every redirection and a retry of each.
    for (int i = 0; i < 2 * (CIOHttp::maxRedirects + 2); ++i)
        controller.queue({200, {}, {}, 0, -1, response.isEmpty() ? QByteArray(" ") : response});
    const QUrl base(controller.baseUrl());
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, base.host(), quint16(base.port())));

    int events = 0;
    {
        CIOHttp http;
        QObject::connect(&http, &CIODevice::sendEvent, [&events](QVariant) { ++events; });
        http.open(QStringLiteral("http://controller.invalid/cgi-bin/upload"));
        CEvent query;
        query.m_nIoKey = CIOHttp::transportKey;
        query.m_nCommand = 1;
        http.receiveEvent(QVariant::fromValue(query));
        QElapsedTimer waited;
        waited.start();
        while (!http.requestsInFlight().isEmpty()) {
            if (waited.elapsed() > 20000)
                FuzzSupport::fail("a request never ended", response.left(512));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        const QString scheme = http.url().scheme();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            FuzzSupport::fail("the transport's address left http", http.url().toEncoded());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (controller.targets().size() > 2 * (CIOHttp::maxRedirects + 1))
        FuzzSupport::fail("more requests than redirections allow", controller.targets().join(QLatin1Char('\n')).toUtf8());
    if (events > response.size())
        FuzzSupport::fail("more events than bytes", response.left(512));
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    return 0;
}

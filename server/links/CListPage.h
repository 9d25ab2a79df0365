#pragma once

#include "CClientFrame.h"
#include "CClientOutbox.h"
#include "CCurrentEvents.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

// A page of a login list as it goes to the clients: the bytes of its
// entries' frames, in the entries' order, in runs of frames of one outbox
// lane, and the server window's lines of them.  Made once for all the
// clients whose pages hold the same entries (CClientFanOut::listPage): each
// client queues a few runs instead of every frame.
class CListPage
{
public:
    struct Run
    {
        CClientOutbox::Lane lane = CClientOutbox::Lane::Other;
        QByteArray bytes;
    };
    using Lines = QVector<QPair<QVariant, QString>>;

    explicit CListPage(const QVector<CCurrentEvents::Serial> &serials = {});

    // The entry's frame joins the run of its lane when the run before is
    // of that lane; a frame that holds its place (CClientOutbox) is a run
    // of its own.
    void add(CClientFrame &frame);

    const QVector<CCurrentEvents::Serial> &serials() const { return m_serials; }
    const QVector<Run> &runs() const { return m_runs; }
    const Lines &lines() const { return m_lines; }

private:
    QVector<CCurrentEvents::Serial> m_serials;
    QVector<Run> m_runs;
    Lines m_lines;
};

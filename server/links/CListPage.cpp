/*
 * Gathers frames into runs of joined bytes while keeping their order, and keeps the non-empty
 * texts as window lines.
 */
#include "CListPage.h"

CListPage::CListPage(const QVector<CCurrentEvents::Serial> &serials)
    : m_serials(serials)
{
}

void CListPage::add(CClientFrame &frame)
{
    if (!frame.text().isEmpty())
        m_lines.append(qMakePair(frame.data(), frame.text()));
    const CClientOutbox::Lane lane = frame.lane();
    // Frames of lanes Other, Other, InPlace, InPlace, Other make four runs.
    if (m_runs.isEmpty() || m_runs.last().lane != lane || lane == CClientOutbox::Lane::InPlace)
        m_runs.append({lane, QByteArray()});
    m_runs.last().bytes.append(frame.bytes());
}

/*
 * Packs and unpacks drag data as a binary stream that starts with the token, followed by the
 * device number or by kind and id. Writer and reader must keep the same field order and integer
 * widths.
 */
#include "CDragPayload.h"

#include "CItemView.h"

#include <QDataStream>
#include <QMimeData>
#include <QUuid>

const char *const CDragPayload::kPaletteFormat = "image/x-tavomap";
const char *const CDragPayload::kTreeFormat = "image/x-tavomap-tree";

QByteArray CDragPayload::token()
{
    // Made on the first call and then constant while the program runs, so data written earlier in
    // this run still matches.
    static const QByteArray value = QUuid::createUuid().toRfc4122();
    return value;
}

QMimeData *CDragPayload::paletteData(const QString &deviceNumber)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << token() << deviceNumber;
    // The caller owns the result until it hands it to a QDrag.
    auto *data = new QMimeData;
    data->setData(QLatin1String(kPaletteFormat), bytes);
    return data;
}

QMimeData *CDragPayload::treeData(const CItemView *item)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << token() << qint32(item->m_nType) << item->id();
    auto *data = new QMimeData;
    data->setData(QLatin1String(kTreeFormat), bytes);
    return data;
}

bool CDragPayload::readPalette(const QMimeData *data, QString *deviceNumber)
{
    if (!data || !data->hasFormat(QLatin1String(kPaletteFormat)))
        return false;
    QDataStream stream(data->data(QLatin1String(kPaletteFormat)));
    QByteArray mark;
    stream >> mark >> *deviceNumber;
    // Data cut short fails the status check. The output may have been written even then, so use it
    // only when the result is true.
    return stream.status() == QDataStream::Ok && mark == token();
}

bool CDragPayload::readTree(const QMimeData *data, int *kind, quint64 *id)
{
    if (!data || !data->hasFormat(QLatin1String(kTreeFormat)))
        return false;
    QDataStream stream(data->data(QLatin1String(kTreeFormat)));
    QByteArray mark;
    qint32 value = 0;
    stream >> mark >> value >> *id;
    *kind = value;
    return stream.status() == QDataStream::Ok && mark == token();
}

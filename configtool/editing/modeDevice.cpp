/*
 * Adds type symbols to a standard item model by answering the decoration role of one column. data
 * takes the cell's display text, symbolFile turns its leading number into a picture path, and the
 * picture is loaded and scaled on each request, so nothing is stored in the items.
 */
#include "modeDevice.h"

#include "CConfig.h"

#include <QDebug>
#include <QFileInfo>
#include <QImage>

namespace {

const int kSymbolSize = 20;

} // namespace

modeDevice::modeDevice(int kind, QObject *parent, int flag)
    : QStandardItemModel(parent)
    , m_nKind(kind)
    , m_nFlag(flag)
{
}

int modeDevice::symbolColumn() const
{
    switch (m_nKind) {
    case 3: return m_nFlag == 0 ? 2 : -1;
    case 10: return -1;
    case 23: return 3;
    default: return 4;
    }
}

QString modeDevice::symbolFile(const QString &cellText) const
{
    const CConfig *config = CConfig::instance();
    const QString folder = config->applicationFolder() + QStringLiteral("/devico/");
    const QString fallback = folder + QStringLiteral("00.png");
    const int code = cellText.left(3).toInt();
    // Hand-key panels leave a cell without a type number bare; the other kinds go on to the
    // fallback picture.
    if (m_nKind == 3 && code <= 0)
        return QString();
    if (m_nKind != 3 && code == 74)
        qDebug() << "imagId" << code;
    const auto type = config->m_mapDeviceType.constFind(code);
    if (type == config->m_mapDeviceType.cend())
        return fallback;
    const QString own = folder + type->picture + QStringLiteral(".png");
    // Returned without looking whether the file exists: if it is missing, data draws no symbol,
    // whereas the kinds below show the fallback.
    if (m_nKind == 3 || m_nKind == 23)
        return own;
    return QFileInfo(own).isFile() ? own : fallback;
}

QVariant modeDevice::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    // A symbol column of -1 matches no valid index, so such tables get the plain model's answer.
    if (role != Qt::DecorationRole || index.column() != symbolColumn())
        return QStandardItemModel::data(index, role);
    const QString file = symbolFile(QStandardItemModel::data(index, Qt::DisplayRole).toString());
    if (file.isEmpty())
        return QStandardItemModel::data(index, role);
    // A file that cannot be read gives an empty image: no symbol drawn.
    const QImage symbol(file);
    if (symbol.isNull())
        return QImage();
    return symbol.scaled(kSymbolSize, kSymbolSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

#pragma once

#include <QByteArray>
#include <QString>

class CItemView;
class QMimeData;

// What a drag from the device palette or the project tree carries: an id,
// never an address, marked with a token made at the program's start so a
// drop from another program (or another run) is not taken for one of ours.
class CDragPayload
{
public:
    static const char *const kPaletteFormat; // "image/x-tavomap"
    static const char *const kTreeFormat;    // "image/x-tavomap-tree"

    // A palette device by its device number.
    static QMimeData *paletteData(const QString &deviceNumber);
    // A zone (kind 3) or folder (kind 2) of the tree by its kind and id:
    // names repeat across folders, the id names the item itself.
    static QMimeData *treeData(const CItemView *item);

    // False when the format is absent or the data is not one of ours.
    static bool readPalette(const QMimeData *data, QString *deviceNumber);
    static bool readTree(const QMimeData *data, int *kind, quint64 *id);

private:
    static QByteArray token();
};

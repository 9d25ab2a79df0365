#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The site of bench_layout_readers, written from its own description and
// never through the code under test: its layout file as the designer would
// leave it, the device rows of its project database, and the layout the
// configuration tool's device sync must make of the two.
//
// Every zone is a controller's loop and every device its one-code, so each
// device has a key of its own.  Every tenth device has no row (its element
// stays as it is), some types are missing from the catalogue (their name
// and picture stay), and some descriptions carry the characters XML escapes.
struct LayoutSite
{
    int zones = 210;
    int devicesPerZone = 190;
    // Types 1 .. kTypes turn up; the catalogue knows those up to kKnownTypes.
    static constexpr int kTypes = 30;
    static constexpr int kKnownTypes = 25;

    int devices() const { return zones * devicesPerZone; }
    // The layout as the designer wrote it, or as the sync must leave it.
    QByteArray layout(bool synced) const;
    // What a reader of the layout as the designer wrote it must hold of
    // each device (ReaderRun::deviceLine), sorted.
    QStringList readerLines() const;
    // The device rows (and rows of other kinds the sync leaves alone).
    bool writeRows(QSqlDatabase database) const;
    // The device types of the catalogue, as the tool holds them.
    static void loadCatalogue();

    static QString typeName(int type);
    static QString typePicture(int type);
};

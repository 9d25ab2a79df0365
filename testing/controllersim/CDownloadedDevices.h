#pragma once

#include "SimulatorMessages.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// The definitions a controller keeps from the configuration tool's download:
// for each loop and address the device the download defined there (its
// code, type, zone and description, which the controller reports with every
// event of the device), fire display panels among them, and the keys of its
// bus-control panels.  Only the records of this controller are kept, and a
// row the download sends as undefined leaves its place empty.  The
// definitions can be kept in a file, so that a restarted controller holds
// them still.
class CDownloadedDevices
{
public:
    struct Device
    {
        SimulatorMessages::DeviceCode code;
        QString description;
        // The download's own fields: controller, loop, address, code, type, ...
        QStringList record;
    };

    // The most devices one controller keeps: 256 loops of 256 addresses.
    static constexpr int MaxDevices = 256 * 256;
    static constexpr int FireDisplayType = 10;

    CDownloadedDevices(SimulatorMessages::Series series, int controllerId);

    // Takes one command of the tool's link; returns the number of records of
    // this controller it took (0 for any other command).  The records of
    // other controllers are never kept: their controller numbers go to others.
    int take(const QString &command, QList<int> *others = nullptr);
    // The records the last take() kept.
    int lastTaken() const { return m_lastTaken; }
    bool find(int loop, int address, Device *device) const;
    // Defined devices (fire display panels apart), fire display panels, defined keys.
    int deviceCount() const;
    int fireDisplayCount() const;
    int keyCount() const;
    // What it holds, by kind, as the "list" command prints it.
    QString listing() const;
    // One line of the counts.
    QString summary() const;

    // The file the definitions are kept in; empty keeps them in memory only.
    void setStoreFile(const QString &path) { m_storeFile = path; }
    // Reads the kept definitions; false with the reason when the file exists but cannot be read.
    bool load(QString *error);
    // Writes them; false with the reason.
    bool save(QString *error) const;

    // What an upload gives back: the download's records by loop and address
    // (the rows it sent as undefined too), and the key texts by panel and part.
    QMap<QPair<int, int>, QStringList> deviceRecords() const;
    const QMap<QPair<int, int>, QStringList> &keyTexts() const { return m_keys; }
    int controllerId() const { return m_controllerId; }

private:
    // Reads the records of "@Download$<count>$<records>@"; stops at the
    // first record it does not know, so the rest is not misread.
    int readRecords(const QStringList &fields, QList<int> *others);
    void keepDevice(const QStringList &record);
    // A controller keeps each key by its number: a download of some keys
    // leaves the panel's others as they were.
    void keepKeys(const QPair<int, int> &part, const QStringList &entries);
    static bool isFireDisplay(const Device &device);
    static QString zoneOf(const Device &device);

    SimulatorMessages::Series m_series;
    int m_controllerId;
    QMap<QPair<int, int>, Device> m_devices;
    // The rows the download sent as undefined, as it sent them: an upload
    // gives them back unchanged.
    QMap<QPair<int, int>, QStringList> m_undefined;
    // Key texts of the bus-control panels by panel and part, one entry a
    // key in the order of their numbers.
    QMap<QPair<int, int>, QStringList> m_keys;
    QString m_storeFile;
    int m_lastTaken = 0;
};

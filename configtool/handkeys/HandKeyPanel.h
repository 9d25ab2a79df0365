#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>

#include <memory>
#include <vector>

class CHandKey;
class QSqlTableModel;

// One hand-key panel of an Orvx-series controller: its 20 keys and 40 LEDs
// (KeyInfo rows of Type 2 and 1) and its colour mode, kept in the panel's
// PanelInfo row (panelname "1" monochrome, "0" or empty colour).
class HandKeyPanel
{
public:
    enum { KeyCount = 20, LedCount = 40 };

    // Loads the panel and creates its rows when it has none.
    HandKeyPanel(quint8 controllerId, quint8 panelNo);
    ~HandKeyPanel();
    HandKeyPanel(const HandKeyPanel &) = delete;
    HandKeyPanel &operator=(const HandKeyPanel &) = delete;

    bool load();
    bool createKeys();
    void setColorMode(quint8 mode);
    // Writes the records in one transaction; false, with the rows unchanged,
    // when any update fails.
    bool saveKeys(const QList<CHandKey *> &records);
    bool saveKey(const CHandKey &record);

    CHandKey *key(quint8 number) const { return keyRecords.value(number); }
    CHandKey *led(quint8 number) const { return ledRecords.value(number); }
    QHash<quint8, CHandKey *> keys() const { return keyRecords; }
    QHash<quint8, CHandKey *> leds() const { return ledRecords; }

    // The update of one record's KeyInfo row, found by the given numbers.
    static bool updateRow(const QSqlDatabase &database, const CHandKey &record, quint8 controllerId,
                          quint8 panelNo);

    quint8 panelNo = 0;
    quint8 controllerId = 0;
    bool colour = true;

private:
    CHandKey *makeRecord(quint8 type, quint8 number);
    QSqlDatabase database() const;

    std::unique_ptr<QSqlTableModel> model;
    QHash<quint8, CHandKey *> keyRecords;
    QHash<quint8, CHandKey *> ledRecords;
    // Every record made, so a replaced table entry is still released once.
    std::vector<std::unique_ptr<CHandKey>> m_records;
};

#pragma once

#include "CEvent.h"
#include "FormulaCodes.h"

#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>

#include <functional>

class CFormula;
class CFormulaTables;
class QProject;

// The formula store of the open project: every read and write of linkage
// formulas goes through it, on the tables of the controller selected in the
// project tree.  Formulas received from a controller are queued and saved
// together once the burst has been quiet for a few timer ticks.
class CLinkageManager : public QObject
{
    Q_OBJECT

public:
    // Sets the key type of one key (led false) or LED of a hand-key panel of
    // the selected controller: the panel objects mirror the KeyInfo marks.
    using KeyTypeSetter = std::function<void(bool led, quint8 panel, quint8 number, int keyType)>;

    CLinkageManager();
    ~CLinkageManager() override;

    QString encodeFormula(const CFormula &formula) const;
    // Code text, "=", description, "=", title, "=", lifetime.
    QString formulaRecord(const CFormula &formula) const;
    QString formulaDisplayText(const CFormula &formula) const;

    void queueSave(const CEvent &event);
    // Stores every queued record in one transaction; false, with nothing
    // stored, when a statement fails.
    bool saveAll();

    int formulaCount() const;
    QHash<quint8, int> countByType() const;
    // type 0 every type, 200 the sample set.  The caller owns the formulas.
    // Safe to call from a pool thread while no write runs.
    QList<CFormula *> readFormulas(quint8 type) const;
    CFormula *loadFormula(int id) const;
    QMap<int, CFormula *> findFormulas(quint8 type, const QString &condition, bool mark);

    int insertFormula(const CFormula &formula);
    bool updateFormula(const CFormula &formula);
    bool deleteFormula(const CFormula &formula);
    int insertExampleFormula(const CFormula &formula);
    bool updateExampleFormula(const CFormula &formula);
    bool deleteExample(const CFormula &formula);
    void markFormulaKeys();
    void unmarkFormulaKeys();

    void setKeyTypeSetter(KeyTypeSetter setter) { m_keyTypeSetter = std::move(setter); }
    const CFormulaCodes &codes() const { return m_codes; }
    QMap<int, quint8> recordedTypes(int controllerId) const { return m_hashFormulaType.value(controllerId); }
    int saveTimerId() const { return m_saveTimer.timerId(); }
    bool isSaveTimerActive() const { return m_saveTimer.isActive(); }
    int saveInterval() const { return m_nSaveInterval; }
    int queuedCount() const { return m_lstSaveQueue.size(); }

signals:
    void sendSaveOk(bool saved);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Received;
    struct KeyRow
    {
        int id;
        bool led;
        quint8 panel;
        quint8 number;
    };

    static int selectedController();
    void loadRecordedTypes();
    void loadRecordedTypesOf(int controllerId);
    bool decodeReceived(const CEvent &event, Received *received) const;
    bool storeReceived(const QList<Received> &received);
    bool writeFormula(const CFormulaTables &tables, int controllerColumn, const CFormula &formula, int *newId,
                      bool update);
    bool deleteFrom(const CFormulaTables &tables, int id);
    void updateKeyMarks(bool mark);
    QList<KeyRow> keyRowsToChange(bool mark, bool led, int controllerId) const;
    void markFoundElement(CFormula *formula, int group, int sequence, const QString &code,
                          QStringList *entries) const;

    int m_nControllerType = 250;
    CFormulaCodes m_codes;
    QProject *m_pProject = nullptr;
    QString m_strDatabasePath;
    QHash<int, QMap<int, quint8>> m_hashFormulaType;
    QList<CEvent> m_lstSaveQueue;
    QBasicTimer m_saveTimer;
    int m_nIdleTicks = 0;
    int m_nSaveInterval = 0;
    KeyTypeSetter m_keyTypeSetter;
};

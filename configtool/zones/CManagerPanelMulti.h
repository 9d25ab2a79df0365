#pragma once

#include "CPanelManager.h"

#include <QStringList>

// The direct-control (multi-line) panels of one controller: a PanelInfo row
// of type 11 per panel and a DeviceInfo row of type 1 per output, shown as an
// eight-column grid whose output-property and line-check cells carry the
// output's two option codes.
class CManagerPanelMulti : public CPanelManager
{
public:
    explicit CManagerPanelMulti(int controllerId);

    CDevice toDevice(QSqlRecord record) override;

    // Outputs per panel of a controller model: none given means 16.
    static int outputsPerPanel(int mulDeviceInPanel);

protected:
    int rowsPerPanel(RowUse use) const override;
    void fillNewRow(QSqlRecord &record) const override;
    void writeGridRow(int row, const QSqlRecord &record) override;
    bool acceptText(const QString &text, int column) override;
    void writeField(QSqlRecord &record, const QString &text, int column) override;
    void uploadFields(QSqlRecord &record, const CEvent &event) override;

private:
    static QStringList propertyTexts(const QSqlRecord &record);

    QStringList m_listPropertyParts;
};

#pragma once

#include "ComboPropertyDelegate.h"

#include <QList>
#include <QStringList>

// The common editor of the three property columns of a loop's device table.
// It offers the option texts of the edited row's device type, writes the
// choice into every selected cell of the column whose device has the same
// type, keeps the partner column of an Orvx-series device filled, and then
// tells the manager which rows changed, per run of rows of one type.
class DevPropertyDelegate : public ComboPropertyDelegate
{
    Q_OBJECT

public:
    // The column of the device-type text ("NNN-name").
    static constexpr int typeColumn = 4;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

public slots:
    void commitAndCloseEditor(QString text);

protected:
    // What sets one member of the family apart from the others.
    struct Member
    {
        int optionList;          // 0, 1 or 2: which option list of CGlobal it offers
        int partnerColumn;
        QList<int> partnerTypes; // Orvx-series types whose partner column is kept filled
        const char *partnerDefault;
    };

    DevPropertyDelegate(QObject *view, const Member &member);

    // Rules a member adds after the partner rule, for the edited row.
    virtual void applyExtraRule(QAbstractItemModel *model, int row, int typeNumber,
                                const QString &choice) const;
    int controllerType() const { return m_nControllerType; }

private:
    QStringList *optionList() const;
    static QString typeCode(const QAbstractItemModel *model, int row);
    // The three property texts of a row, to tell which rows an edit changed.
    static QString propertyTexts(const QAbstractItemModel *model, int row);
    void applyPartnerRule(QAbstractItemModel *model, int row, int typeNumber,
                          const QString &choice) const;

    Member m_member;
    QStringList m_listPropertyTypes;
    qint32 m_nControllerType = 0;
};

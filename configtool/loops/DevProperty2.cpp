/*
 * Sets up the shared delegate with option list 1 and partner column 5 for types 1, 51 and 52, and
 * adds a rule tying column 7 to the choice for type 2.
 */
#include "DevProperty2.h"

#include <QAbstractItemModel>
#include <QCoreApplication>

DevProperty2::DevProperty2(QObject *view, int unused)
    : DevPropertyDelegate(view, {1, 5, {1, 51, 52}, QT_TRANSLATE_NOOP("DevPropertyDelegate", "灵敏度1级")})
{
    Q_UNUSED(unused)
}

void DevProperty2::applyExtraRule(QAbstractItemModel *model, int row, int typeNumber,
                                  const QString &choice) const
{
    if (controllerType() != 240 || typeNumber != 2)
        return;
    const QModelIndex heatMode = model->index(row, 7);
    // An existing heat mode is kept; only an empty one gets the default. An empty choice clears
    // it.
    if (!choice.isEmpty() && heatMode.data(Qt::DisplayRole).toString().isEmpty())
        model->setData(heatMode, QCoreApplication::translate("DevPropertyDelegate", "定温"), Qt::EditRole);
    else if (choice.isEmpty())
        model->setData(heatMode, QString(), Qt::EditRole);
}

#pragma once

#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QLabel;
class QSpinBox;
class QTableWidget;

// A plain dialog with the controls of the copy panel (count of copies, old
// and new zones) and no formula logic of its own.
class DialogClone : public QDialog
{
    Q_OBJECT

public:
    explicit DialogClone(QWidget *parent = nullptr);

    int cloneCount() const;
    void setZones(const QStringList &zones);
    QStringList newZones() const;

    QLabel *label = nullptr;
    QSpinBox *spinBox_cloneNum = nullptr;
    QTableWidget *tableWidget = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};

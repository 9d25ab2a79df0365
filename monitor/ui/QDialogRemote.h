#pragma once

#include <QDialog>

class QCheckBox;

// The remote-connection switch: one check box saying whether the remote
// monitoring centre may be connected.  The opener presets it and, after an
// accepted run, takes isAllowed() as the new setting.
class QDialogRemote : public QDialog
{
    Q_OBJECT

public:
    explicit QDialogRemote(bool allowed, QWidget *parent = nullptr);

    bool isAllowed() const;
    QCheckBox *allowBox() const { return m_pAllowBox; }

    // The top panel's question: -1 when the dialog was not accepted, else
    // the new setting (0 or 1).
    static int ask(bool allowed);

private:
    QCheckBox *m_pAllowBox = nullptr;
};

#pragma once

#include <QDialog>
#include <QVariant>

#include <memory>

class QProject;

namespace Ui {
class DelZoneDialog;
}

// How many zones the project has: rebuilds the project's zone records for
// the count, stores it as MaxZone in SysSet.xml and has the tree show the
// zones again.  Setting and deleting zones differ only in the title.
class DelZoneDialog : public QDialog
{
    Q_OBJECT

public:
    DelZoneDialog(QWidget *parent, bool mode, QProject *project);
    ~DelZoneDialog() override;

    int limit() const { return m_nLimit; }
    // The refusal of a typed count, empty when the count may be stored.
    static QString countError(const QString &text, int limit);

signals:
    void sendEvent(QVariant event);
    void sendrefresh();

private slots:
    void on_btnOK_clicked();
    void on_pushButton_clicked();

private:
    bool mayLeaveOutZonesBeyond(int count);

    std::unique_ptr<Ui::DelZoneDialog> ui;
    bool m_bMode = true;
    QProject *m_pProject = nullptr;
    int m_nLimit = 1000;
};

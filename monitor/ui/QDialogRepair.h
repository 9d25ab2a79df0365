#pragma once

#include <QDialog>

class QTextEdit;

// A new maintenance record: a short note the run log stores as a row of its
// own once the dialog is accepted.
class QDialogRepair : public QDialog
{
    Q_OBJECT

public:
    // The run-log column holds 100 bytes of the two-byte Chinese encoding.
    static constexpr int MaxRecordBytes = 100;

    explicit QDialogRepair(QWidget *parent = nullptr);

    QTextEdit *editor() const { return m_pEditor; }
    // The bytes a note takes in the run log's count.
    static int recordBytes(const QString &text);

    // The run log's editor: runs the dialog on the parent, true with the
    // note when accepted.
    static bool edit(QWidget *parent, QString *text);

    QString recordText;

public slots:
    void addrecord();

private:
    QTextEdit *m_pEditor = nullptr;
};

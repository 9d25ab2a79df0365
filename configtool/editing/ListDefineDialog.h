#pragma once

#include <QDialog>

class QAbstractItemModel;
class QAbstractItemView;
class QComboBox;
class QLineEdit;

// "按块修改": rewrites one block of character positions in the text of every
// selected cell, with a value that rises, falls or stays from one cell to the
// next; each new text goes into the model and is reported with sendUpdate
// (row0 -1: the single row row1).
class ListDefineDialog : public QDialog
{
    Q_OBJECT

public:
    // Modes of cmbMode.
    enum Mode { Rising = 0, Falling = 1, Equal = 2 };

    // parent: the item view whose selected cells change; length: the number
    // of character positions of the cells.
    ListDefineDialog(QWidget *parent, const QString &text, int length);

    // The new text of one cell: the block from position start to end (0-based,
    // inclusive) replaced by value padded with "0" to the block width, cut to
    // length characters; a text holding "*" stays as it is.
    static QString blockText(const QString &text, int start, int end, qint64 value, int length);

signals:
    void sendBeforeUpdate(int row, int column, int count);
    void sendUpdate(QString strValue, int row0, int row1, int col);

private slots:
    void on_cmbStart_currentIndexChanged(int index);
    void on_cmbEnd_currentIndexChanged(int index);
    void on_cmbMode_currentIndexChanged(int index);
    void on_btnOk_clicked();
    void on_btnCancel_clicked();

private:
    void buildForm();
    void showBlockOfSample();

    QAbstractItemView *m_pView = nullptr;
    QAbstractItemModel *m_pModel = nullptr;
    QString m_strSample;
    QString m_strText;
    int m_nLength;
    QComboBox *cmbStart = nullptr;
    QComboBox *cmbEnd = nullptr;
    QComboBox *cmbMode = nullptr;
    QLineEdit *edtStart = nullptr;
};

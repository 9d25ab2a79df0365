#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class CFormula;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The panel that copies one formula from zone to zone: one row per zone its
// device elements name, where the operator types the zone the copies take
// instead, and a count of copies; changed zones count up by one from copy to
// copy.  It works on its own copy of the source, so a list reload of the
// window under it cannot pull the source away.
class QWidgetCopyFormula : public QWidget
{
    Q_OBJECT

public:
    QWidgetCopyFormula(QWidget *parent, const CFormula *formula);
    ~QWidgetCopyFormula() override;

    void setFormula(const CFormula *formula);
    // The copies made by the last OK; the caller takes them over.
    QList<CFormula *> cloneList();

    // count copies of source, each changed zone (old text differing from the
    // new text at the same place) numbered from its new text plus the copy's
    // number, wrapping past 999999 to 1.
    static QList<CFormula *> makeCopies(const CFormula &source, const QStringList &zones,
                                        const QStringList &newZones, int count);
    // A typed zone as the copies use it: six digits at least, cut to six.
    static QString newZoneText(const QString &typed);

    const QStringList &zones() const { return m_lstZone; }
    const QStringList &newZones() const { return m_lstNewZone; }

    QFrame *frame_clone = nullptr;
    QLabel *labSetTitle = nullptr;
    QLabel *label = nullptr;
    QSpinBox *spinBox_cloneNum = nullptr;
    QTableWidget *tableWidget_clone = nullptr;
    QPushButton *pButton_cloneOk = nullptr;
    QPushButton *pButton_cloneCancel = nullptr;

signals:
    void sendOk(bool ok);

public slots:
    void on_pButton_cloneCancel_clicked();
    void on_pButton_cloneOk_clicked();

private:
    void setupUi();
    QLineEdit *newZoneEdit(int row) const;

    QStringList m_lstZone;
    QStringList m_lstNewZone;
    CFormula *m_pFormula = nullptr;
    QList<CFormula *> m_lstClone;
};

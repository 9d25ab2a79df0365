/*
 * Shows the distinct zones of a formula in a table, takes a new zone for each and produces
 * renumbered copies. setFormula clones the source and fills the table; row n, m_lstZone and
 * m_lstNewZone share the same index. OK normalises the typed zones, lets makeCopies build the
 * copies into m_lstClone and emits sendOk, after which cloneList hands them over. Copies that
 * nobody fetches stay owned by the panel and are deleted at the next OK or in the destructor.
 */
#include "QWidgetCopyFormula.h"

#include "CElement.h"
#include "CFormula.h"
#include "FormulaCodes.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

const int kLargestZone = 999999;

// The %1 takes the background colour, green for OK and grey for Cancel.
const char *const buttonStyle = "QPushButton{border:2px groove gray;border-radius:10px;background-color:%1;}";

// Pads to at least six digits, so 10101 becomes "010101"; a longer number is not cut here.
QString zoneText(int number)
{
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

// The elements of a formula by their place: inputs group by group, then outputs.
QList<CElement *> elementsOf(const CFormula &formula)
{
    // The list holds the formula's own element pointers, so a write through them changes the
    // formula. makeCopies relies on the fixed order to find the same element in every copy by its
    // index.
    QList<CElement *> elements;
    for (const QList<CElement *> &group : formula.Inputs)
        elements += group;
    elements += formula.Outputs;
    return elements;
}

} // namespace

QWidgetCopyFormula::QWidgetCopyFormula(QWidget *parent, const CFormula *formula)
    : QWidget(parent)
{
    setupUi();
    setFormula(formula);
}

QWidgetCopyFormula::~QWidgetCopyFormula()
{
    qDeleteAll(m_lstClone);
    delete m_pFormula;
}

void QWidgetCopyFormula::setupUi()
{
    setObjectName(QStringLiteral("QWidgetCopyFormula"));
    resize(341, 301);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Form"));

    frame_clone = new QFrame(this);
    frame_clone->setObjectName(QStringLiteral("frame_clone"));
    frame_clone->setGeometry(0, 0, 341, 301);
    frame_clone->setStyleSheet(QStringLiteral(
        "QFrame#frame_clone{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 rgba(230,238,255,255),"
        "stop:1 rgba(240,240,240,255));border:1px solid rgb(148,148,148);}"));

    labSetTitle = new QLabel(tr("复制"), frame_clone);
    labSetTitle->setObjectName(QStringLiteral("labSetTitle"));
    labSetTitle->setGeometry(0, 0, 341, 31);
    labSetTitle->setStyleSheet(QStringLiteral("background-color: rgba(44, 181, 255, 180);"));

    label = new QLabel(tr("复制数量:"), frame_clone);
    label->setObjectName(QStringLiteral("label"));
    label->move(10, 40);

    spinBox_cloneNum = new QSpinBox(frame_clone);
    spinBox_cloneNum->setObjectName(QStringLiteral("spinBox_cloneNum"));
    spinBox_cloneNum->setGeometry(90, 35, 91, 31);
    // OK passes this value to makeCopies, so the panel asks for at least one copy.
    spinBox_cloneNum->setRange(1, 10);

    tableWidget_clone = new QTableWidget(frame_clone);
    tableWidget_clone->setObjectName(QStringLiteral("tableWidget_clone"));
    tableWidget_clone->setGeometry(10, 70, 321, 161);
    tableWidget_clone->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget_clone->setColumnCount(2);
    tableWidget_clone->setHorizontalHeaderLabels({tr("原区"), tr("新区")});
    tableWidget_clone->horizontalHeader()->setStretchLastSection(true);
    tableWidget_clone->setColumnWidth(0, 170);

    pButton_cloneOk = new QPushButton(tr("确  定"), frame_clone);
    pButton_cloneOk->setObjectName(QStringLiteral("pButton_cloneOk"));
    pButton_cloneOk->setGeometry(200, 239, 120, 50);
    pButton_cloneOk->setStyleSheet(QString::fromLatin1(buttonStyle).arg(QStringLiteral("rgb(200, 230, 200)")));
    pButton_cloneCancel = new QPushButton(tr("取  消"), frame_clone);
    pButton_cloneCancel->setObjectName(QStringLiteral("pButton_cloneCancel"));
    pButton_cloneCancel->setGeometry(20, 240, 120, 50);
    pButton_cloneCancel->setStyleSheet(
        QString::fromLatin1(buttonStyle).arg(QStringLiteral("rgb(200, 200, 200)")));

    // Connected explicitly. A call of connectSlotsByName in addition would run the slots twice per
    // click, since their names fit its pattern.
    connect(pButton_cloneOk, &QPushButton::clicked, this, &QWidgetCopyFormula::on_pButton_cloneOk_clicked);
    connect(pButton_cloneCancel, &QPushButton::clicked, this, &QWidgetCopyFormula::on_pButton_cloneCancel_clicked);
}

// Collects each zone once, in order of first appearance, inputs before outputs. A null formula
// leaves an empty table.
void QWidgetCopyFormula::setFormula(const CFormula *formula)
{
    m_lstZone.clear();
    delete m_pFormula;
    m_pFormula = formula ? formula->clone() : nullptr;
    const auto add = [this](const QString &zone) {
        if (!m_lstZone.contains(zone))
            m_lstZone.append(zone);
    };
    if (m_pFormula) {
        for (const QList<CElement *> &group : qAsConst(m_pFormula->Inputs)) {
            for (const CElement *element : group) {
                // Kinds from ZcpButton (900) on are panel, button and system items, not devices in
                // a zone.
                if (element->DevType >= ZcpButton)
                    continue;
                add(element->Zone0);
                if (!element->Zone1.isEmpty())
                    add(element->Zone1);
            }
        }
        for (const CElement *element : qAsConst(m_pFormula->Outputs)) {
            if (element->DevType >= ZcpButton)
                continue;
            if (!element->Zone0.isEmpty())
                add(element->Zone0);
            if (!element->Zone1.isEmpty())
                add(element->Zone1);
        }
    }
    tableWidget_clone->clear();
    // clear() removes the header texts as well, so they are set again.
    tableWidget_clone->setHorizontalHeaderLabels({tr("原区"), tr("新区")});
    tableWidget_clone->setRowCount(m_lstZone.size());
    for (int row = 0; row < m_lstZone.size(); ++row) {
        tableWidget_clone->setItem(row, 0, new QTableWidgetItem(m_lstZone.at(row)));
        // Starts with the old zone: a six-digit zone left untouched comes back equal from
        // newZoneText and keeps its number in all copies.
        auto *edit = new QLineEdit(m_lstZone.at(row));
        edit->setFont(QFont(QStringLiteral("Arial"), 12));
        tableWidget_clone->setCellWidget(row, 1, edit);
    }
}

QLineEdit *QWidgetCopyFormula::newZoneEdit(int row) const
{
    // Null when the cell has no line edit; the OK slot then takes an empty text.
    return qobject_cast<QLineEdit *>(tableWidget_clone->cellWidget(row, 1));
}

QList<CFormula *> QWidgetCopyFormula::cloneList()
{
    QList<CFormula *> copies;
    // The swap empties m_lstClone, so the destructor no longer deletes these copies and a second
    // call returns an empty list.
    copies.swap(m_lstClone);
    return copies;
}

QString QWidgetCopyFormula::newZoneText(const QString &typed)
{
    // A minus sign would land inside the zero padding.
    const int number = qMax(0, CElement::number(typed));
    // 12 becomes "000012", and 1234567 is cut to "123456".
    return zoneText(number).left(6);
}

QList<CFormula *> QWidgetCopyFormula::makeCopies(const CFormula &source, const QStringList &zones,
                                                 const QStringList &newZones, int count)
{
    QList<CFormula *> copies;
    if (count < 1)
        return copies;
    // All copies are cloned before any zone changes, so each starts out equal to the source.
    copies.append(source.clone());
    for (int j = 1; j < count; ++j)
        copies.append(copies.first()->clone());
    QList<QList<CElement *>> places;
    // places[j][i] is element i of copy j. This holds as long as clone() keeps the order of groups
    // and elements.
    for (CFormula *copy : qAsConst(copies))
        places.append(elementsOf(*copy));

    // The new zone of copy j, or an empty text when the zone keeps its number.
    const auto renumbered = [&zones, &newZones](const QString &zone, int j) {
        const int k = zones.indexOf(zone);
        if (zone.isEmpty() || k < 0 || k >= newZones.size() || newZones.at(k) == zones.at(k))
            return QString();
        // Copy 0 takes the new zone itself: 010101 changed to 020101 gives 020101, 020102 and
        // 020103 for three copies. Past the end, 999999 + 1 = 1000000 becomes 1000000 - 999999 =
        // 1, so the count skips zone 0.
        int number = CElement::number(newZones.at(k)) + j;
        if (number > kLargestZone)
            number -= kLargestZone;
        return zoneText(number);
    };
    const QList<CElement *> &first = places.first();
    for (int place = 0; place < first.size(); ++place) {
        const CElement *element = first.at(place);
        if (element->DevType >= ZcpButton || element->Zone0.isEmpty())
            continue;
        // Read before copy 0 changes them: every copy counts from the source.
        const QString zone0 = element->Zone0;
        const QString zone1 = element->Zone1;
        for (int j = 0; j < copies.size(); ++j) {
            CElement *target = places.at(j).at(place);
            // The lookup uses the source's zone, so changes do not chain: with 010101 to 010102
            // and 010102 to 010103 both typed, the first ends at 010102.
            const QString start = renumbered(zone0, j);
            if (!start.isEmpty())
                target->Zone0 = start;
            const QString end = renumbered(zone1, j);
            if (!end.isEmpty())
                target->Zone1 = end;
        }
    }
    return copies;
}

void QWidgetCopyFormula::on_pButton_cloneOk_clicked()
{
    // Rebuilt row by row so that its indexes match m_lstZone, as makeCopies requires.
    m_lstNewZone.clear();
    for (int row = 0; row < tableWidget_clone->rowCount(); ++row) {
        const QLineEdit *edit = newZoneEdit(row);
        m_lstNewZone.append(newZoneText(edit ? edit->text() : QString()));
    }
    // Copies of an earlier OK that were not fetched still belong to the panel.
    qDeleteAll(m_lstClone);
    m_lstClone.clear();
    if (m_pFormula)
        m_lstClone = makeCopies(*m_pFormula, m_lstZone, m_lstNewZone, spinBox_cloneNum->value());
    // Emitted last, so that a receiver can call cloneList right in its slot.
    emit sendOk(true);
}

void QWidgetCopyFormula::on_pButton_cloneCancel_clicked()
{
    // Leaves the lists alone and does not close the panel; that is up to the receiver.
    emit sendOk(false);
}

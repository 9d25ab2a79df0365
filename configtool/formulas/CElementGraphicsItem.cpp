/*
 * Draws one formula element as a box centred on its own origin and turns drags and double clicks
 * into signals. Painting runs from back to front: the icon, then the captions of either the device
 * layout or the special layout, then the connector lines, mark and selection frame. The caption
 * methods build their text from the element and the configuration and cope with a missing element,
 * while the painting helpers rely on paint having checked the pointer. Output boxes are a third
 * wider than inputs, and the extra strip on the right holds the delay picture and state text.
 */
#include "CElementGraphicsItem.h"

#include "CConfig.h"
#include "CElement.h"
#include "CGlobal.h"
#include "FormulaResources.h"
#include "FormulaCodes.h"

#include <QDir>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {

QRect truncated(double x, double y, double width, double height)
{
    return QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
}

// The square cap matters for drawPoint, which with this pen paints a filled square as wide as the
// pen.
QPen markPen(const QColor &color, double width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Each call allocates a new image that the caller must delete. If both loads fail the pointer is
// still valid but the image is null, so users test isNull.
QImage *loadDelayImage()
{
    // The picture beside the program; the built-in one when it is not there,
    // since nothing installs the file on this platform.
    const QString path = QDir(CConfig::instance()->applicationFolder()).filePath(QStringLiteral("ico/delaytimer.png"));
    auto *image = new QImage(path);
    if (image->isNull())
        image->load(QStringLiteral(":/pixmap/delaytimer.png"));
    return image;
}

} // namespace

CElementGraphicsItem::CElementGraphicsItem()
    : QObject(nullptr),
      QGraphicsItem(nullptr),
      m_dWidth(CGlobal::instance()->elementWidth),
      m_dHeight(CGlobal::instance()->elementHeight),
      m_pDelayImage(nullptr)
{
    // Comes before loadDelayImage, whose fallback reads a ":/" resource path.
    initFormulaResources();
    setFlag(QGraphicsItem::ItemIsSelectable);
    // The fault and start state codes depend on the controller type: 3 and 8 for type 240,
    // otherwise 7 and 4. They are read once here, so a box built earlier keeps its codes if the
    // type changes.
    const bool orvx = CConfig::instance()->controllerType() == 240;
    m_uchFault = orvx ? 3 : 7;
    m_uchStart = orvx ? 8 : 4;
    m_pDelayImage = loadDelayImage();
}

// The box owns its delay picture but not the element it shows, which is left alone here.
CElementGraphicsItem::~CElementGraphicsItem()
{
    delete m_pDelayImage;
}

void CElementGraphicsItem::setMovable(bool movable)
{
    m_bMovable = movable;
    setFlag(QGraphicsItem::ItemIsMovable, movable);
}

// An output reaches from -w/2 to 5w/6; with a width of 120 that is -60 to 100, while an input ends
// at 60. Since the size depends on the element, Qt needs prepareGeometryChange before m_pElement
// or IsOutput changes on a box already in a scene.
QRectF CElementGraphicsItem::boundingRect() const
{
    const double width = m_pElement && m_pElement->IsOutput ? 4 * m_dWidth / 3 : m_dWidth;
    return QRectF(-m_dWidth / 2, -m_dHeight / 2, width, m_dHeight);
}

int CElementGraphicsItem::kind() const
{
    return m_pElement ? m_pElement->DevType : 0;
}

// Controller type 250 uses the device layout for every kind; elsewhere kinds from 900 up get the
// special one. A missing element counts as kind 0 and so as a device.
bool CElementGraphicsItem::usesDeviceLayout() const
{
    return kind() <= 899 || CConfig::instance()->controllerType() == 250;
}

// Builds one or two lines, with * for an empty device number. Zone0 3 with DevNum1 9 and the rest
// empty gives "Z:3 D:*" over "Z:3 D:9", because the second line borrows Zone0 when Zone1 is empty.
// A nonzero Step shows the two zones only.
QString CElementGraphicsItem::addressCaption() const
{
    if (!m_pElement)
        return QString();
    const CElement &e = *m_pElement;
    if (e.Step != 0)
        return QStringLiteral("Z:%1\nZ:%2").arg(e.Zone0, e.Zone1);
    QString text;
    if (e.IsOutput && e.Zone0.isEmpty())
        text = QObject::tr("全部");
    else
        text = QStringLiteral("Z:%1 D:%2").arg(e.Zone0, e.DevNum0.isEmpty() ? QStringLiteral("*") : e.DevNum0);
    const QString device1 = e.DevNum1.isEmpty() ? QStringLiteral("*") : e.DevNum1;
    if (!e.Zone1.isEmpty())
        text += QStringLiteral("\nZ:") + e.Zone1 + QStringLiteral(" D:") + device1;
    else if (!e.DevNum1.isEmpty())
        text += QStringLiteral("\nZ:") + e.Zone0 + QStringLiteral(" D:") + e.DevNum1;
    return text;
}

QString CElementGraphicsItem::stepCaption() const
{
    if (!m_pElement || m_pElement->Step == 0)
        return QString();
    return QStringLiteral("=%1").arg(m_pElement->Step);
}

QString CElementGraphicsItem::inputStateCaption() const
{
    if (!m_pElement || m_pElement->IsOutput || !m_bStateCaption)
        return QString();
    const quint8 state = m_pElement->State;
    // The alarm code reads as an alarm only if the device type's own event is one; for other types
    // the same code is captioned as supervision.
    if (state == m_uchAlarm)
        return CConfig::instance()->deviceEventType(kind() & 0xFF) == m_uchAlarm ? tr("Alarm") : tr("Supervise");
    if (state == m_uchSupervise)
        return tr("Supervise");
    if (state == m_uchFault)
        return tr("Trouble");
    if (state == m_uchAction)
        return tr("Action");
    if (state == m_uchStart)
        return tr("Start");
    if (state == AlarmDisabled)
        return tr("DisableAlarm");
    return QString();
}

QString CElementGraphicsItem::outputStateCaption() const
{
    if (!m_pElement)
        return QString();
    // The lamp is handled before the IsOutput test, so its caption does not depend on that flag.
    // States other than steady and flashing read as off.
    if (kind() == ZcpLed && !usesDeviceLayout()) {
        if (m_pElement->State == LedSteady)
            return tr("常亮");
        return m_pElement->State == LedFlashing ? tr("闪烁") : tr("关闭");
    }
    if (!m_pElement->IsOutput)
        return QString();
    switch (m_pElement->State) {
    case OutputStop: return tr("停动");
    case OutputDelayedStart: return tr("启动");
    case OutputRelease: return tr("释放");
    case OutputIsolate: return tr("隔离");
    default: return QString();
    }
}

// Numbers are padded to two digits, so a timer with 8 in Zone0 and 5 in DevNum0 shows 08:05.
QString CElementGraphicsItem::specialTopCaption() const
{
    if (!m_pElement)
        return QString();
    switch (kind()) {
    case ZcpButton:
    case ZcpLed:
        return tr("ZCP #%1 No.%2").arg(m_pElement->Zone0, m_pElement->DevNum0);
    case IndicatorButton:
        return tr("User Defined") + QStringLiteral(" %1").arg(CElement::number(m_pElement->DevNum0), 2, 10, QLatin1Char('0'));
    case Timer:
        return QStringLiteral("%1:%2")
            .arg(CElement::number(m_pElement->Zone0), 2, 10, QLatin1Char('0'))
            .arg(CElement::number(m_pElement->DevNum0), 2, 10, QLatin1Char('0'));
    default:
        return QString();
    }
}

QString CElementGraphicsItem::nameCaption() const
{
    if (usesDeviceLayout()) {
        // The two fire devices get fixed names before the general lookup, which sees only the low
        // byte of the kind.
        if (kind() == FireDevice1)
            return tr("火警设备1");
        if (kind() == FireDevice2)
            return tr("火警设备2");
        return CConfig::instance()->deviceTypeName(kind() & 0xFF);
    }
    switch (kind()) {
    case ZcpButton: return tr("ZCP Button");
    case ZcpLed: return tr("ZCP Led");
    case IndicatorButton: return tr("Indicator Button");
    case InputPoint: return tr("Input Point");
    case Nac1: return tr("NAC1");
    case Nac2: return tr("NAC2");
    case FireRelay: return tr("Fire Relay");
    case Reset: return tr("Reset");
    case SelfCheck: return tr("SelfCheck");
    case Timer: return tr("Timer");
    default: return QString();
    }
}

// Also decides whether the delay time is written, since paintOutputMarks draws both under this
// test. Gas device types show neither.
bool CElementGraphicsItem::showsDelayImage() const
{
    if (!m_pElement || !m_pElement->IsOutput || m_pElement->State != OutputDelayedStart)
        return false;
    if (usesDeviceLayout())
        return !CConfig::instance()->isGasDeviceType(kind() & 0xFF);
    // The range test relies on Nac1, Nac2 and FireRelay staying adjacent in the code list.
    return kind() >= Nac1 && kind() <= FireRelay;
}

void CElementGraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // The first move of a drag hides the connector lines, which would otherwise travel with the
    // box, and saves the position. This must precede the base call, which moves the box.
    if (!m_bDragging) {
        m_bLineLeft = false;
        m_bLineRight = false;
        m_bDragging = true;
        m_ptMoveStart = pos();
    }
    QGraphicsItem::mouseMoveEvent(event);
}

void CElementGraphicsItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseReleaseEvent(event);
    if (m_bDragging) {
        // The flag is cleared before the signal goes out, so no member is touched after the
        // receivers have run. A release without any move emits nothing.
        m_bDragging = false;
        emit itemMove(m_ptMoveStart, pos());
    }
}

void CElementGraphicsItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    // The base handler is not called, as it would treat the double click as another press.
    Q_UNUSED(event)
    emit doubleClick(this);
}

// Takes fractions of the box size measured from its centre, so x = -0.5 is the left edge.
QRect CElementGraphicsItem::cellRect(double x, double y, double width, double height) const
{
    return truncated(x * m_dWidth, y * m_dHeight, width * m_dWidth, height * m_dHeight);
}

void CElementGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(widget)
    if (!m_pElement)
        return;
    paintIcon(painter);
    painter->setFont(QFont(QStringLiteral("Arial"), 8));
    if (usesDeviceLayout())
        paintDeviceLayout(painter);
    else
        paintSpecialLayout(painter);
    paintPenAndMarks(painter, option);
}

void CElementGraphicsItem::paintIcon(QPainter *painter)
{
    const QImage image = CConfig::instance()->deviceImage(kind());
    const double w = m_dWidth;
    const double h = m_dHeight;
    // A kind with no picture still gets a visible red block of half the box size.
    if (image.isNull()) {
        painter->fillRect(truncated(-w / 4, -h / 4, w / 2, h / 2), QColor(255, 0, 0));
        return;
    }
    auto scaled = [&image](double width, double height) {
        return image.scaled(static_cast<int>(width), static_cast<int>(height), Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation);
    };
    if (kind() > 899 || m_pElement->addressKind() == 3) {
        painter->drawImage(truncated(-w / 4, -h / 4, 0, 0).topLeft(), scaled(w / 2, h / 2));
        return;
    }
    // Other devices get the picture twice: a small copy at the upper left and a larger one centred
    // on the box. With a width of 160 the small one spans -40 to -20 and the large one -25 to 25,
    // so the large one, drawn second, covers the corner where they meet.
    painter->drawImage(truncated(-w / 4, -h / 4, 0, 0).topLeft(), scaled(w / 8, h / 8));
    painter->drawImage(truncated(-2.5 * w / 16, -2.5 * h / 16, 0, 0).topLeft(), scaled(5 * w / 16, 5 * h / 16));
}

void CElementGraphicsItem::paintDeviceLayout(QPainter *painter)
{
    const CElement &e = *m_pElement;
    if (e.Step != 0) {
        painter->drawText(cellRect(-0.5, -0.5, 0.8, 0.25), Qt::AlignCenter, addressCaption());
        painter->drawText(cellRect(0.2, -0.5, 0.4, 0.25), Qt::AlignLeft | Qt::AlignVCenter, stepCaption());
    } else {
        painter->drawText(cellRect(-0.5, -0.5, 1, 0.25), Qt::AlignCenter, addressCaption());
    }
    // Drawn before the name, so that the name's text lies over the coloured state bar.
    if (e.IsOutput)
        paintOutputMarks(painter, false);
    const QString caption = inputStateCaption();
    if (!e.IsOutput && m_bStateCaption) {
        const QRect band = truncated(-m_dWidth / 2 + 2, m_dHeight / 8 - 2, m_dWidth - 4, m_dHeight / 6);
        // The band is filled even when the caption is empty, and it covers the lower part of the
        // icon.
        painter->fillRect(band, Qt::white);
        painter->drawText(band, Qt::AlignCenter, caption);
    }
    painter->drawText(truncated(-m_dWidth / 2, m_dHeight / 4 + 2, m_dWidth, m_dHeight / 4 - 2),
                      Qt::AlignHCenter | Qt::AlignTop, nameCaption());
    if (e.State == AlarmDisabled) {
        painter->setPen(markPen(Qt::yellow, 2));
        painter->drawLine(QPointF(-m_dWidth / 4, -m_dHeight / 4), QPointF(m_dWidth / 4, m_dHeight / 4));
    }
}

void CElementGraphicsItem::paintOutputMarks(QPainter *painter, bool special)
{
    const CElement &e = *m_pElement;
    const double w = m_dWidth;
    const double h = m_dHeight;
    if (!special && e.Neighbor)
        painter->drawText(truncated(0.6 * w, -h / 2, w / 8, h / 4), Qt::AlignLeft | Qt::AlignVCenter, tr("邻区"));
    if (e.State == OutputDelayedStart && showsDelayImage()) {
        // Special kinds use the built-in picture, devices the one loaded by the constructor. The
        // seconds below are written even if the picture is null.
        const QImage image = special ? QImage(QStringLiteral(":/pixmap/delaytimer.png")) : *m_pDelayImage;
        if (!image.isNull())
            painter->drawImage(truncated(w / 2, -h / 6 - 2, 0, 0).topLeft(),
                               image.scaled(static_cast<int>(w / 3), static_cast<int>(h / 3),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        painter->drawText(truncated(w / 2, h / 8 + 2, w / 3, h / 3 - 2), Qt::AlignHCenter | Qt::AlignTop,
                          e.DelayTime + QStringLiteral("s"));
    }
    QColor bar;
    if (e.State == OutputStop)
        bar = QColor(255, 0, 0);
    else if (e.State == OutputIsolate)
        bar = QColor(255, 255, 0);
    else if (e.State == OutputRelease)
        bar = QColor(0, 255, 0);
    // The bar runs from -3w/8 to 5w/6, the right edge of an output box. A state without a colour
    // leaves the QColor invalid and draws no bar.
    if (bar.isValid())
        painter->fillRect(truncated(-3 * w / 8, h / 4 + (special ? 2 : 0), 29 * w / 24, h / 6), bar.lighter(150));
    painter->drawText(truncated(w / 2, h / 4 + 2, w / 3, h / 3 - 2), Qt::AlignHCenter | Qt::AlignTop,
                      outputStateCaption());
}

void CElementGraphicsItem::paintSpecialLayout(QPainter *painter)
{
    const double w = m_dWidth;
    const double h = m_dHeight;
    painter->drawText(truncated(-w / 2, -h / 2, w, h / 4), Qt::AlignCenter, specialTopCaption());
    painter->drawText(truncated(-w / 2, h / 4 + 2, w, h / 4 - 2), Qt::AlignHCenter | Qt::AlignTop, nameCaption());
    if (kind() == ZcpLed) {
        painter->drawText(truncated(w / 2, h / 4 + 2, w / 3, h / 3 - 2), Qt::AlignHCenter | Qt::AlignTop,
                          outputStateCaption());
        // For a lamp DelayTime holds a colour code, not a time: 1 is red, 3 green and anything
        // else yellow.
        const int code = CElement::number(m_pElement->DelayTime);
        const QColor color = code == 1 ? QColor(Qt::red) : code == 3 ? QColor(Qt::green) : QColor(Qt::yellow);
        painter->setPen(markPen(color, w / 4));
        // Paints a square of side w/4 centred at 2w/3, the middle of the right strip; at width 120
        // it spans 65 to 95.
        painter->drawPoint(QPointF(w / 1.5, 0));
    } else if (kind() >= Nac1 && kind() <= FireRelay) {
        paintOutputMarks(painter, true);
    }
}

void CElementGraphicsItem::paintPenAndMarks(QPainter *painter, const QStyleOptionGraphicsItem *option)
{
    const double w = m_dWidth;
    painter->setPen(markPen(m_bMarked ? Qt::green : Qt::gray, 2));
    // Each line runs from the box edge to one unit short of the icon's half-width area.
    if (m_bLineLeft)
        painter->drawLine(QPointF(-w / 2, 0), QPointF(-w / 4 - 1, 0));
    if (m_bLineRight)
        painter->drawLine(QPointF(w / 2, 0), QPointF(w / 4 + 1, 0));
    if (m_bMarked) {
        painter->setPen(markPen(m_pElement->State == OutputStop ? Qt::red : Qt::green, w / 8));
        painter->drawPoint(QPointF(0, 0));
    }
    // Drawn last so that nothing covers the frame, which follows boundingRect and so takes in an
    // output's right strip.
    if (option && (option->state & QStyle::State_Selected)) {
        painter->setPen(QPen(QBrush(Qt::blue), 2));
        painter->drawRoundedRect(boundingRect(), 5, 5, Qt::AbsoluteSize);
    }
}

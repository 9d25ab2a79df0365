/*
 * Builds a modal message box with fixed geometry and runs it until the user answers, a timer
 * fires, or a delayed call into another object has returned. Buttons, timer and callback all end
 * in close(), which makes exec() return Rejected even after the OK button. The answer is therefore
 * kept in m_nAccepted, which the OK button and the keypad Enter key set to 1 and callers read
 * through isAccepted().
 */
#include "CMessageBoxEx.h"

#include <QApplication>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTimerEvent>

namespace {
constexpr int CallbackDelayMs = 800;
}

CMessageBoxEx::CMessageBoxEx(QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    // With this attribute exec() deletes the box before it returns, so such a box must be created
    // with new and not be touched afterwards, not even for isAccepted(). The other constructor
    // does not set it.
    setAttribute(Qt::WA_DeleteOnClose);
}

CMessageBoxEx::CMessageBoxEx(int mode, const QString &title, const QString &text, QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    // These flags name no window type, so a box with a parent becomes a child drawn inside it, and
    // move() then counts from the parent's corner.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    m_pTitle->setText(title);
    m_pMessage->setText(text);
    // A graphics effect belongs to one widget, so each button gets its own.
    for (QPushButton *button : {m_pOK, m_pCancel}) {
        button->setStyleSheet(QStringLiteral("border-radius:2px;background-color:rgb(235,235,235)"));
        auto *shadow = new QGraphicsDropShadowEffect(button);
        shadow->setOffset(0, 1);
        shadow->setColor(Qt::black);
        shadow->setBlurRadius(4);
        button->setGraphicsEffect(shadow);
    }
    if (mode == 1) {
        m_pCancel->hide();
        // With the sizes of buildForm() this gives (470 - 160) / 2 = 155; y stays 117.
        m_pOK->move((width() - m_pOK->width()) / 2, m_pOK->y());
    }
}

void CMessageBoxEx::buildForm()
{
    setObjectName(QStringLiteral("CMessageBoxEx"));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(470, 173);
    setWindowModality(Qt::ApplicationModal);
    setStyleSheet(QStringLiteral("QDialog{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,"
                                 "stop:0 rgba(230,238,255,255),stop:1 rgba(240,240,240,255));"
                                 "border:1px solid rgb(148,148,148);}"));
    m_pTitle = new QLabel(tr("系统提示"), this);
    m_pTitle->setObjectName(QStringLiteral("labMsgTitle"));
    m_pTitle->setGeometry(0, 0, 471, 31);
    QFont titleFont = m_pTitle->font();
    titleFont.setPointSize(13);
    m_pTitle->setFont(titleFont);
    m_pTitle->setFrameShape(QFrame::NoFrame);
    m_pTitle->setAlignment(Qt::AlignCenter);
    m_pTitle->setStyleSheet(QStringLiteral("background-color: rgba(44, 181, 255, 180);"));
    m_pMessage = new QLabel(QStringLiteral("msg"), this);
    m_pMessage->setObjectName(QStringLiteral("labMsg"));
    m_pMessage->setGeometry(40, 50, 371, 41);
    m_pMessage->setFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    m_pMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pMessage->setWordWrap(true);
    m_pMessage->setStyleSheet(QStringLiteral("border-width:0px;  "));
    m_pOK = new QPushButton(tr("确定"), this);
    m_pOK->setObjectName(QStringLiteral("btnOK"));
    m_pOK->setFlat(true);
    m_pOK->setGeometry(251, 117, 160, 49);
    m_pOK->setStyleSheet(QStringLiteral("border:2px groove gray;\nbackground-color: rgb(200, 230,200);\n"
                                        "border-radius:10px;\npadding:2px 4px;"));
    m_pCancel = new QPushButton(tr("取消"), this);
    m_pCancel->setObjectName(QStringLiteral("btnCancel"));
    m_pCancel->setFlat(true);
    m_pCancel->setGeometry(60, 117, 160, 49);
    m_pCancel->setStyleSheet(QStringLiteral("border:2px groove gray;\nbackground-color: rgb(200, 200,200);\n"
                                            "border-radius:10px;\npadding:2px 4px;"));
    // Finds the on_btnOK_clicked and on_btnCancel_clicked slots by object name, so it must follow
    // the setObjectName() calls, and a renamed button loses its slot.
    QMetaObject::connectSlotsByName(this);
}

QString CMessageBoxEx::message() const
{
    return m_pMessage->text();
}

void CMessageBoxEx::centre()
{
    QSize area;
    if (parentWidget())
        area = parentWidget()->size();
    else if (QApplication::primaryScreen())
        area = QApplication::primaryScreen()->size();
    // Without a parent on a 1920 x 1080 screen this gives 960 - 235 = 725 and 540 - 86 = 454.
    move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
}

int CMessageBoxEx::execCentered()
{
    centre();
    return exec();
}

int CMessageBoxEx::execWithCallback(QObject *target, const char *method)
{
    m_pTarget = target;
    // Copied: the caller's text need not outlive the call.
    m_method = QByteArray(method);
    m_pOK->hide();
    m_pCancel->hide();
    // Armed before exec(), which blocks until the box closes. The method is given by its bare
    // name, without parameters or SLOT().
    QTimer::singleShot(CallbackDelayMs, this, &CMessageBoxEx::slotCBFunc);
    return execCentered();
}

int CMessageBoxEx::execWithTimeout(int milliseconds)
{
    m_pOK->hide();
    m_pCancel->hide();
    m_nTimerId = startTimer(milliseconds);
    centre();
    return exec();
}

void CMessageBoxEx::on_btnOK_clicked()
{
    m_nAccepted = 1;
    close();
}

void CMessageBoxEx::on_btnCancel_clicked()
{
    close();
}

void CMessageBoxEx::slotCBFunc()
{
    // The direct call keeps the box open until the method returns. A target destroyed during the
    // delay reads as null; the box still closes.
    const bool called = m_pTarget && QMetaObject::invokeMethod(m_pTarget, m_method.constData(), Qt::DirectConnection);
    qDebug() << (called ? "true" : "false");
    close();
}

void CMessageBoxEx::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Enter && (event->modifiers() & Qt::KeypadModifier)) {
        m_nAccepted = 1;
        close();
    } else if (event->key() == Qt::Key_Cancel) {
        close();
    }
    QDialog::keyPressEvent(event);
}

void CMessageBoxEx::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_nTimerId)
        return QDialog::timerEvent(event);
    // startTimer() repeats, so the timer is stopped before closing.
    killTimer(m_nTimerId);
    m_nTimerId = 0;
    m_pMessage->setText(QStringLiteral("OK!"));
    close();
}

/*
 * A one-line text prompt with its own result codes: OK ends with 0, Cancel and closing the window
 * with 1. The typed text is copied to m_strText only on OK, so text() does not follow the field
 * while the user edits.
 */
#include "TextItem.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QToolButton>

TextItem::TextItem(QWidget *parent)
    : QDialog(parent), m_pLineEdit(new QLineEdit(this)), m_pOK(new QToolButton(this)), m_pCancel(new QToolButton(this))
{
    setWindowTitle(tr("输入中文"));
    resize(495, 96);
    m_pLineEdit->setObjectName(QStringLiteral("lineEdit"));
    // Longer text is cut to 80 characters, including text passed to setText.
    m_pLineEdit->setMaxLength(80);
    m_pLineEdit->setGeometry(50, 30, 210, 30);
    m_pOK->setObjectName(QStringLiteral("OK"));
    m_pOK->setText(tr("确定"));
    m_pOK->setGeometry(270, 30, 70, 30);
    m_pCancel->setObjectName(QStringLiteral("Cancel"));
    m_pCancel->setText(tr("取消"));
    m_pCancel->setGeometry(350, 30, 70, 30);
    QMetaObject::connectSlotsByName(this);
}

void TextItem::setText(const QString &text)
{
    m_pLineEdit->setText(text);
}

void TextItem::on_OK_clicked()
{
    m_strText = m_pLineEdit->text();
    done(0);
}

void TextItem::on_Cancel_clicked()
{
    done(1);
}

void TextItem::closeEvent(QCloseEvent *event)
{
    // Closing the window counts as cancelling, not as the OK result 0.
    setResult(1);
    done(1);
    event->accept();
}

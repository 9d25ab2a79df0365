/*
 * Stateless helpers that work directly on the line edits of the calling dialog. A colour field
 * keeps its value as the background in its palette, not as text, so reading and setting a colour
 * both go through the palette.
 */
#include "CDialogFields.h"

#include "CUserChoices.h"

#include "CMessageSink.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>

QString CDialogFields::forbiddenCharacters()
{
    return QStringLiteral("@#$%^&*|\"?<>");
}

bool CDialogFields::pictureNameForbidden(const QString &path)
{
    // The folder and everything from the first dot on are left out: for "pics/a#b.v2.png" only
    // "a#b" is checked. An empty path passes, so a picture is optional.
    const QString baseName = QFileInfo(path).baseName();
    for (const QChar character : baseName) {
        if (forbiddenCharacters().contains(character))
            return true;
    }
    return false;
}

QColor CDialogFields::fieldColor(const QLineEdit *field)
{
    return field->palette().color(QPalette::Base);
}

void CDialogFields::setFieldColor(QLineEdit *field, const QColor &color)
{
    QPalette palette = field->palette();
    // Sets every colour group, so the field shows the same colour whether active, inactive or
    // disabled.
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(color, Qt::SolidPattern));
    field->setPalette(palette);
}

void CDialogFields::chooseColor(QLineEdit *field)
{
    bool ok = false;
    const QColor color = CUserChoices::current()->chooseColor(fieldColor(field), &ok);
    if (ok && color.isValid())
        setFieldColor(field, color);
}

void CDialogFields::choosePicture(QLineEdit *field, const QString &filter)
{
    // value(0) gives an empty string when the system reports no documents folder.
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    const QString file = CUserChoices::current()->chooseFile(
        QCoreApplication::translate("CDialogFields", "选择背景图片"), documents.value(0), filter);
    if (!file.isEmpty())
        field->setText(file);
}

void CDialogFields::refuse(QWidget *dialog, const QString &text)
{
    CMessageSink::information(dialog, QCoreApplication::translate("CDialogFields", "提示"), text,
                              QCoreApplication::translate("CDialogFields", "确定"));
}

bool CDialogFields::checkNameAndPicture(QDialog *dialog, const QLineEdit *name, const QLineEdit *picture,
                                        const QString &emptyNameText)
{
    // The name is checked first and the first failure returns, so the user sees one message at a
    // time.
    if (name->text().isEmpty()) {
        refuse(dialog, emptyNameText);
        return false;
    }
    if (pictureNameForbidden(picture->text())) {
        refuse(dialog, QCoreApplication::translate("CDialogFields", "文件名不能包含:") + forbiddenCharacters());
        return false;
    }
    return true;
}

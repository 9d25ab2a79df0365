#pragma once

#include <QColor>
#include <QString>

class QDialog;
class QLineEdit;
class QWidget;

// What the project, zone and folder dialogs share: the colour field, the
// picture and colour choices, the picture-name rule and the refusal box.
class CDialogFields
{
public:
    // The twelve characters a picture's base name may not hold.
    static QString forbiddenCharacters();
    // The base name (up to its first dot) of a picture path holds a forbidden character.
    static bool pictureNameForbidden(const QString &path);

    static QColor fieldColor(const QLineEdit *field);
    static void setFieldColor(QLineEdit *field, const QColor &color);
    // A colour dialog preset to the field's colour; cancelled keeps it.
    static void chooseColor(QLineEdit *field);
    // A file dialog in the documents folder; cancelled keeps the field's text.
    static void choosePicture(QLineEdit *field, const QString &filter);

    // An information box titled "提示"; the dialog stays open.
    static void refuse(QWidget *dialog, const QString &text);
    // OK of the project and zone dialogs: a name, and a picture name without
    // forbidden characters; true when the dialog may be accepted.
    static bool checkNameAndPicture(QDialog *dialog, const QLineEdit *name, const QLineEdit *picture,
                                    const QString &emptyNameText);
};

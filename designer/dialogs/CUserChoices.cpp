/*
 * Puts the modal dialogs behind virtual methods, so that callers going through current() can be
 * given other answers. A replacement derives from the class, overrides what it needs and is
 * installed with setCurrent; the base class itself shows the real dialogs.
 */
#include "CUserChoices.h"

#include "TextItem.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
// Not owned: whoever installs a replacement also deletes it. Null means the standard dialogs.
CUserChoices *g_choices = nullptr;
}

CUserChoices::~CUserChoices()
{
    // An installed object that is destroyed removes itself, so current() does not return a
    // dangling pointer.
    if (g_choices == this)
        g_choices = nullptr;
}

CUserChoices *CUserChoices::current()
{
    // Created on first use and kept until the program ends.
    static CUserChoices dialogs;
    return g_choices ? g_choices : &dialogs;
}

void CUserChoices::setCurrent(CUserChoices *choices)
{
    g_choices = choices;
}

QColor CUserChoices::chooseColor(const QColor &initial, bool *ok)
{
    // Qt returns an invalid colour on cancel, which is what ok is taken from.
    const QColor color = QColorDialog::getColor(initial, nullptr, QString());
    *ok = color.isValid();
    return color;
}

QFont CUserChoices::chooseFont(const QFont &initial, bool *ok)
{
    return QFontDialog::getFont(ok, initial, nullptr, QString());
}

// TextItem reports OK as 0, the reverse of the usual QDialog codes, so do not compare with
// QDialog::Accepted. After its Cancel button the returned text is empty, not the initial one.
QString CUserChoices::enterText(const QString &initial, bool *ok)
{
    TextItem dialog;
    dialog.setText(initial);
    dialog.setFixedSize(450, 90);
    *ok = dialog.exec() == 0;
    return dialog.text();
}

QString CUserChoices::chooseFile(const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(nullptr, title, folder, filter);
}

QStringList CUserChoices::chooseFiles(const QString &title, const QString &folder, const QString &filter)
{
    QFileDialog dialog(nullptr, QString(), folder, filter);
    dialog.setWindowTitle(title);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString CUserChoices::chooseSaveFile(const QString &title, const QString &proposed, const QString &filter)
{
    return QFileDialog::getSaveFileName(nullptr, title, proposed, filter);
}

bool CUserChoices::printerConfigured()
{
    return !QPrinterInfo::availablePrinters().isEmpty();
}

bool CUserChoices::setUpPage(QPrinter *printer, QWidget *parent)
{
    QPageSetupDialog dialog(printer, parent);
    dialog.setWindowTitle(QObject::tr("页设置对话框"));
    return dialog.exec() == QDialog::Accepted;
}

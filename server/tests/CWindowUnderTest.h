/*
 * Runs the real server window against a temporary folder and answers its modal dialogs from code.
 * A test may first store controllers or change the public settings, then calls start, and after
 * that clicks widgets by object name. A click that opens a dialog ends up in answer, which types
 * the password or applies the current fill function and presses OK. The password, fill, prompts
 * and lastResult members are how a test steers and observes those dialogs.
 */
#pragma once

#include "CControllerTable.h"
#include "CRecordingMessageSink.h"
#include "CServerContext.h"
#include "CTempAppFolder.h"
#include "QDialogControllerSetting.h"
#include "QDialogGetPassWord.h"
#include "QWidgetMain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>

// The server window on a temporary application folder, on free ports, with
// its modal dialogs answered by the test.
class CWindowUnderTest
{
public:
    explicit CWindowUnderTest(const QByteArray &configIni = QByteArray(), bool withDatabase = true)
    {
        // The context is shared by the process, so a database left open by an earlier test is
        // closed before this folder is used.
        CServerContext::instance().closeDatabase();
        folder.copyFromStaged("EventConfig.xml");
        if (withDatabase)
            folder.copyFromStaged("ZynServerSet.db");
        // Null means no config.ini at all, while an empty but non-null array writes an empty file.
        if (!configIni.isNull())
            folder.writeFile("config.ini", configIni);
    }
    ~CWindowUnderTest()
    {
        // The window goes first, so it is destroyed while the database connection and the folder
        // are still there.
        window.reset();
        CServerContext::instance().closeDatabase();
    }

    // Reads supervisionMs and passwordGraceMs once, so a test must set them before this call. Port
    // 0 lets the system pick a free port.
    QWidgetMain &start(quint16 remotePort = 0, const OrvxLinkSettings &orvx = OrvxLinkSettings())
    {
        ServerWindowSetup setup;
        setup.orvx = orvx;
        setup.linkSettleMs = 0;
        setup.folder = folder.path();
        setup.remotePort = remotePort;
        setup.searchPort = 0;
        setup.clientPort = 0;
        setup.supervisionMs = supervisionMs;
        setup.passwordGraceMs = passwordGraceMs;
        window.reset(new QWidgetMain(setup));
        window->setDialogRunner([this](QDialog *dialog) { return answer(dialog); });
        return *window;
    }

    int passwordGraceMs = 3600000;
    // No supervision pass unless a case asks for one.
    int supervisionMs = 3600000;

    // Stands in for running the dialog: the widgets are filled and clicked directly, with no modal
    // loop. A dialog other than the password prompt, with no fill set, is left untouched and
    // returns its initial result, Rejected.
    int answer(QDialog *dialog)
    {
        if (qobject_cast<QDialogGetPassWord *>(dialog)) {
            ++prompts;
            // A null password plays the operator who cancels; the prompt is counted all the same.
            // An empty, non-null one is typed in and confirmed.
            if (password.isNull())
                return QDialog::Rejected;
            dialog->findChild<QLineEdit *>("lePassWord")->setText(password);
            dialog->findChild<QPushButton *>("pbOK")->click();
        } else if (fill) {
            fill(dialog);
            dialog->findChild<QPushButton *>("btnOK")->click();
            lastResult = dialog->result();
        }
        return dialog->result();
    }

    // Needs a started window and a name that exists with this widget class; findChild gives null
    // otherwise, and the helpers below use the result directly.
    template<typename Widget>
    Widget *widget(const char *name) const
    {
        return window->findChild<Widget *>(QLatin1String(name));
    }

    QTableWidget *table(const char *name) const { return widget<QTableWidget>(name); }
    // The log tab chosen, as the operator does to read the logs: the views
    // take no rows while they are out of sight.
    void openLogTab() const { widget<QTabWidget>("tabMain")->setCurrentIndex(2); }
    void click(const char *name) const { widget<QPushButton>(name)->click(); }
    void selectRow(const char *name, int row) const { table(name)->selectRow(row); }

    void addAccount(const QString &name, const QString &type, const QString &secret = "pw")
    {
        // Captured by value, since fill stays set after this function returns and also answers
        // later dialogs until it is replaced.
        fill = [=](QDialog *dialog) {
            dialog->findChild<QLineEdit *>("leClientName")->setText(name);
            dialog->findChild<QLineEdit *>("lePassWord")->setText(secret);
            dialog->findChild<QLineEdit *>("lePassWordConfirm")->setText(secret);
            auto *types = dialog->findChild<QComboBox *>("combClientType");
            types->setCurrentIndex(types->findText(type));
        };
        click("btnAddClient");
    }

    void addSerialController(int id, const QString &name, const QString &port)
    {
        fill = [=](QDialog *dialog) {
            // The cast is unchecked, so while this fill is set the controller dialog must be the
            // one that opens.
            auto *settings = static_cast<QDialogControllerSetting *>(dialog);
            // The wanted port is listed second, so a stored row with it shows that the choice
            // below took effect and not just the first entry.
            settings->setPortList({"/dev/ttyS9", port});
            auto *ports = dialog->findChild<QComboBox *>("m_combComNumber");
            ports->setCurrentIndex(ports->findText(port));
            auto *ids = dialog->findChild<QComboBox *>("m_combControlID");
            ids->setCurrentIndex(ids->findText(QString::number(id)));
            dialog->findChild<QLineEdit *>("edtControlName")->setText(name);
        };
        click("btnAddControl");
    }

    // A controller row in the folder's database, there before the window
    // starts (the database is opened for it here).
    // The row the controller dialog writes, through the window's own table code.
    bool storeController(int id, const QString &name, int type, const QString &commValue) const
    {
        // The connection stays open after the insert, until the destructor or another close.
        CServerContext::instance().openDatabase(folder.path());
        CControllerTable::Row row;
        row.controllerId = id;
        row.name = name;
        row.type = type;
        row.commValue = commValue;
        return CControllerTable().insert(row, nullptr);
    }

    QString decodedAccountFile() const
    {
        const QByteArray bytes = folder.readFile("FireServerInfo.cfg");
        // The file is Base64 applied three times; each nested call removes one layer, so 3 bytes
        // of text are stored as 12 characters (3 to 4 to 8 to 12).
        return QString::fromUtf8(QByteArray::fromBase64(QByteArray::fromBase64(QByteArray::fromBase64(bytes))));
    }

    CTempAppFolder folder;
    CRecordingMessageSink boxes;
    QScopedPointer<QWidgetMain> window;
    QString password = QStringLiteral("qzw");
    std::function<void(QDialog *)> fill;
    int prompts = 0;
    // -1 until a filled dialog has been answered, which differs from both Rejected (0) and
    // Accepted (1).
    int lastResult = -1;
};

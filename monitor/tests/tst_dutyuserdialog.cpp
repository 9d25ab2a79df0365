/*
 * Plays the user of the dialog that edits the duty user list, then compares three views of the
 * result: the table, the messages raised, and the text kept under /Users/userall in an ini file.
 * Qt runs init() before each test function and data row, so each starts with a fresh folder and
 * settings. A test then seeds the value with start(), which builds the dialog over the same
 * settings object, and drives the dialog by calling its slots directly. The message sink has to
 * exist before those slots run.
 */
#include "CClientFixture.h"
#include "CDutyUserList.h"
#include "CRecordingMessageSink.h"
#include "QDialogSetClient.h"

#include <QLineEdit>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class tst_DutyUserDialog : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    // Holds the ini file. It outlives cleanup(), so the settings can still write there when they
    // are closed, and the directory goes when the next init() replaces the object.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<QDialogSetClient> m_dialog;

    QString configPath() const { return m_folder->filePath(QStringLiteral("config.ini")); }
    QString stored() const { return m_settings->value(QStringLiteral("/Users/userall")).toString(); }

    // The value is stored before the dialog is built, because the dialog fills its table from the
    // settings while it is constructed.
    void start(const QString &value)
    {
        m_settings->setValue(QStringLiteral("/Users/userall"), value);
        m_dialog.reset(new QDialogSetClient(m_settings.get()));
    }

    void fill(const QString &name, const QString &password, const QString &confirm)
    {
        m_dialog->leClientName->setText(name);
        m_dialog->lePassWord->setText(password);
        m_dialog->lePassWordConfirm->setText(confirm);
    }

    // Every cell in the column must hold an item: item() gives null for a cell never set, and the
    // loop reads through it unchecked.
    QStringList column(int index) const
    {
        QStringList texts;
        for (int row = 0; row < m_dialog->tableWidget->rowCount(); ++row)
            texts << m_dialog->tableWidget->item(row, index)->text();
        return texts;
    }

    // The search covers the cells of all columns for the whole text, so a name used here must not
    // equal text such as "Local" in another column. The slot is called directly with column 0 of
    // the row found.
    void clickRowOf(const QString &name)
    {
        const QList<QTableWidgetItem *> found = m_dialog->tableWidget->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        m_dialog->on_tableWidget_clicked(m_dialog->tableWidget->model()->index(found.first()->row(), 0));
    }

private slots:
    void init()
    {
        m_folder.reset(new QTemporaryDir);
        m_settings.reset(new QSettings(configPath(), QSettings::IniFormat));
    }

    // The dialog was given a bare pointer to the settings, so it goes first.
    void cleanup()
    {
        m_dialog.reset();
        m_settings.reset();
    }

    void addedUsersSurviveARestart()
    {
        CRecordingMessageSink sink;
        start(QString());
        // The blanks around the second name test trimming: " wang " comes back as "wang" in the
        // table. Add is clicked for each user, since a successful save disables the fields again.
        for (const QString &name : {QStringLiteral("li"), QStringLiteral(" wang ")}) {
            m_dialog->on_m_btnAdd_clicked();
            QVERIFY(m_dialog->leClientName->isEnabled());
            fill(name, QStringLiteral("pw1"), QStringLiteral("pw1"));
            m_dialog->on_m_btnOK_clicked();
        }
        QCOMPARE(sink.texts(), QStringList({QStringLiteral("用户添加成功!"), QStringLiteral("用户添加成功!")}));
        QVERIFY(!m_dialog->leClientName->isEnabled());
        // Even the first entry is preceded by "@", and the password is kept as a hash, so the
        // typed "pw1" must not occur in the file value.
        QVERIFY(stored().startsWith(QLatin1String("@li!sha256:")));
        QVERIFY(!stored().contains(QLatin1String("pw1")));

        // Stands in for a restart: the dialog and the settings object are both replaced, so what
        // the table shows can come just from the stored value.
        m_dialog.reset();
        m_settings.reset(new QSettings(configPath(), QSettings::IniFormat));
        m_dialog.reset(new QDialogSetClient(m_settings.get()));
        QCOMPARE(column(0), QStringList({QStringLiteral("li"), QStringLiteral("wang")}));
        // The mask has six stars although "pw1" has three characters, so it does not follow the
        // password's length.
        QCOMPARE(column(1), QStringList({QStringLiteral("******"), QStringLiteral("******")}));
        QCOMPARE(column(2), QStringList({QStringLiteral("Local"), QStringLiteral("Local")}));
        QVERIFY(CDutyUserList(stored()).checkPassword(QStringLiteral("wang"), QStringLiteral("pw1")));
    }

    // The rows also fix the order of the checks. An empty value counts as holding one empty entry,
    // so an empty name is reported as in use there. "li!1" has no empty entry, and the same name
    // then fails the character rule instead.
    void refusedAdditions_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::newRow("passwords differ") << "@li!1" << "wang" << "a" << "b" << "两次输入密码不一致，请重新检查输入!";
        QTest::newRow("name in use") << "@li!1" << "li" << "a" << "a" << "该用户名占用，请选择其他用户！";
        QTest::newRow("empty name, empty list") << "" << "" << "a" << "a" << "该用户名占用，请选择其他用户！";
        QTest::newRow("empty name, list without an empty entry")
            << "li!1" << "" << "a" << "a" << "用户名和密码只能由字母、数字、空格和_#$%^&*()组成，不可为空！";
        QTest::newRow("separator in the name")
            << "@li!1" << "a@b" << "a" << "a" << "用户名和密码只能由字母、数字、空格和_#$%^&*()组成，不可为空！";
        QTest::newRow("empty password")
            << "@li!1" << "wang" << "" << "" << "用户名和密码只能由字母、数字、空格和_#$%^&*()组成，不可为空！";
    }

    void refusedAdditions()
    {
        QFETCH(QString, initial);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        CRecordingMessageSink sink;
        start(initial);
        m_dialog->on_m_btnAdd_clicked();
        fill(name, password, confirm);
        m_dialog->on_m_btnOK_clicked();
        QCOMPARE(sink.texts(), QStringList({message}));
        QCOMPARE(stored(), initial);
        // The fields stay open after a refusal, so the user can correct the input without clicking
        // Add again.
        QVERIFY(m_dialog->leClientName->isEnabled());
    }

    void passwordChangeTouchesOnlyThatUser()
    {
        CRecordingMessageSink sink;
        start(QStringLiteral("@li!1@wang!2"));
        clickRowOf(QStringLiteral("li"));
        QCOMPARE(m_dialog->leClientName->text(), QStringLiteral("li"));
        // Choosing a row brings over the name but leaves the password field empty.
        QCOMPARE(m_dialog->lePassWord->text(), QString());
        m_dialog->on_m_btnEdit_clicked();
        fill(QStringLiteral("li"), QStringLiteral("new"), QStringLiteral("new"));
        m_dialog->on_m_btnOK_clicked();
        QCOMPARE(sink.texts(), QStringList({QStringLiteral("密码修改成功!")}));
        QVERIFY(stored().startsWith(QLatin1String("@li!sha256:")));
        // The other entry keeps its clear "2": changing one password does not convert its
        // neighbours to hashes.
        QVERIFY(stored().endsWith(QLatin1String("@wang!2")));
        QVERIFY(CDutyUserList(stored()).checkPassword(QStringLiteral("li"), QStringLiteral("new")));
        QCOMPARE(m_dialog->leClientName->text(), QString());
        QVERIFY(!m_dialog->lePassWord->isEnabled());
    }

    // Answer 0 confirms the question and 1 cancels it.
    void deletion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first confirmed") << "li" << 0 << "@wang!2";
        QTest::newRow("last confirmed") << "wang" << 0 << "@li!1";
        QTest::newRow("cancelled") << "li" << 1 << "@li!1@wang!2";
    }

    void deletion()
    {
        QFETCH(QString, name);
        QFETCH(int, answer);
        QFETCH(QString, expected);
        CRecordingMessageSink sink;
        // Queued before the click, because the slot asks its question while it runs.
        sink.queueAnswer(answer);
        start(QStringLiteral("@li!1@wang!2"));
        clickRowOf(name);
        m_dialog->on_m_btnDelete_clicked();
        QCOMPARE(stored(), expected);
        QCOMPARE(column(0).size(), answer == 0 ? 1 : 2);
        // A confirmed deletion raises the question and then a result message, which makes two
        // texts. Cancelling leaves the question alone.
        QCOMPARE(sink.texts().size(), answer == 0 ? 2 : 1);
    }

    void saveWithoutAddOrEditChangesNothing()
    {
        CRecordingMessageSink sink;
        start(QStringLiteral("@li!1"));
        // Opens the fields without going through Add or Edit, so the save has no action to carry
        // out: it must store nothing, stay silent and close the fields.
        m_dialog->setEditEnabled(true);
        fill(QStringLiteral("zhao"), QStringLiteral("x"), QStringLiteral("x"));
        m_dialog->on_m_btnOK_clicked();
        QCOMPARE(stored(), QStringLiteral("@li!1"));
        QVERIFY(sink.texts().isEmpty());
        QVERIFY(!m_dialog->leClientName->isEnabled());
    }
};

QTEST_MAIN(tst_DutyUserDialog)
#include "tst_dutyuserdialog.moc"

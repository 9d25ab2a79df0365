#include "CAlarmSite.h"
#include "CFakeSerialController.h"
#include "CRecordingMessageSink.h"
#include "CServerContext.h"
#include "CServerOperator.h"
#include "QWidgetMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
constexpr int Patience = 30000;
} // namespace

// A controller row the server's window does not let its operator add (a
// network site's second controller), or a bench's many, is written straight
// into the server's database (CAlarmSite::addSerialController and
// addNetworkController).  Such a row proves the site only while it is the
// row an operator makes: here the operator adds the same controller in the
// real server window, starts it and closes the window, and the row he leaves
// must equal the written one field by field.
class tst_SiteControllerRows : public QObject
{
    Q_OBJECT

private:
    // The server window on the site's folder, as the program builds it, on
    // free ports and beaconing on loopback only.
    static ServerWindowSetup setupFor(const CAlarmSite &site)
    {
        ServerWindowSetup setup;
        setup.folder = site.folder().path();
        setup.remotePort = 0;
        setup.searchPort = 0;
        setup.clientPort = 0;
        setup.orvx.localPort = 0;
        setup.orvx.beaconTarget = QHostAddress::LocalHost;
        return setup;
    }

    // The operator closes the window and answers its password question, as
    // when he ends the server with the controller started.
    static bool closeAsOperator(QWidgetMain &window)
    {
        QTimer answer;
        connect(&answer, &QTimer::timeout, &window, [&answer] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->inherits("QDialogGetPassWord"))
                return;
            answer.stop();
            auto *field = modal->findChild<QLineEdit *>(QStringLiteral("lePassWord"));
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClicks(field, CAlarmSite::operatorPassword());
            QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("pbOK")), Qt::LeftButton);
        });
        answer.start(20);
        QCloseEvent close;
        QApplication::sendEvent(&window, &close);
        return close.isAccepted();
    }

    static QString rowText(const QMap<QString, QString> &row)
    {
        QStringList fields;
        for (auto field = row.cbegin(); field != row.cend(); ++field)
            fields << field.key() + QLatin1Char('=') + field.value();
        return fields.join(QStringLiteral(", "));
    }

private slots:
    void init() { CServerContext::instance().closeDatabase(); }
    void cleanup() { CServerContext::instance().closeDatabase(); }

    void writtenRowIsTheDialogs_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("serial, mode 1") << 1;
        QTest::newRow("network, mode 2") << 2;
    }

    void writtenRowIsTheDialogs()
    {
        QFETCH(int, mode);
        // A port that opens, so 启动 starts the serial controller.
        CFakeSerialController serial;
        QVERIFY(serial.isOpen());
        const bool network = mode == 2;
        const int id = network ? CAlarmSite::NetworkControllerId : CAlarmSite::SerialControllerId;
        const QString link = network ? QStringLiteral("127.0.0.1") : serial.portPath();

        CAlarmSite written;
        QVERIFY(written.prepareFolder() && written.setServerMode(mode));
        QVERIFY(network ? written.addNetworkController(id, link) : written.addSerialController(id, link));

        CAlarmSite made;
        QVERIFY(made.prepareFolder() && made.setServerMode(mode));
        CRecordingMessageSink boxes;
        {
            QWidgetMain window(setupFor(made));
            QVERIFY(window.isRunning());
            window.show();
            CServerOperator::Plan plan;
            plan.id = QString::number(id);
            // The name the written row gives the controller.
            plan.name = network ? QStringLiteral("network") : QStringLiteral("serial");
            plan.link = link;
            plan.password = CAlarmSite::operatorPassword();
            CServerOperator serverOperator(plan);
            QTRY_VERIFY_WITH_TIMEOUT(serverOperator.isDone() || serverOperator.hasGivenUp(), Patience);
            QVERIFY2(serverOperator.isDone(), qPrintable(boxes.texts().join('\n')));
            QVERIFY(closeAsOperator(window));
        }
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));

        const QList<QMap<QString, QString>> madeRows = made.controllerRows();
        const QList<QMap<QString, QString>> writtenRows = written.controllerRows();
        QCOMPARE(madeRows.size(), 1);
        QCOMPARE(writtenRows.size(), 1);
        QCOMPARE(writtenRows.first().keys(), madeRows.first().keys());
        for (const QString &field : madeRows.first().keys())
            QVERIFY2(writtenRows.first().value(field) == madeRows.first().value(field),
                     qPrintable(field + QStringLiteral(": made ") + rowText(madeRows.first()) + QStringLiteral("; written ")
                                + rowText(writtenRows.first())));
    }
};

QTEST_MAIN(tst_SiteControllerRows)
#include "tst_sitecontrollerrows.moc"

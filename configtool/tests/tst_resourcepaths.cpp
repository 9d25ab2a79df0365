#include "CTemplateProjectFixture.h"
#include "CRecordingMessageSink.h"
#include "MainWindow.h"
#include "TreeContextMenu.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QToolBar>
#include <QWidgetAction>
#include <QtTest>

// Every picture the configuration tool names is in its resources: the
// resource paths written in its sources, and the pictures of the window's
// commands and of the tree's context menu, whose paths are put together.
class tst_ResourcePaths : public QObject
{
    Q_OBJECT

private:
    // The static libraries' resources, registered as the program does when it uses them.
    static void registerResources()
    {
        Q_INIT_RESOURCE(shell);
        Q_INIT_RESOURCE(tree);
        Q_INIT_RESOURCE(formulas);
        Q_INIT_RESOURCE(records);
        Q_INIT_RESOURCE(comm);
        Q_INIT_RESOURCE(handkeys);
        Q_INIT_RESOURCE(configtool);
    }

    static QStringList namedResourcePaths()
    {
        QStringList paths;
        const QRegularExpression literal(QStringLiteral("\"(:/[^\"]*)\""));
        QDirIterator files(QStringLiteral(ZYN_SOURCE_DIR "/configtool"), {"*.cpp", "*.h", "*.ui"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString name = files.next();
            if (name.contains(QLatin1String("/tests/")))
                continue;
            QFile file(name);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            auto matches = literal.globalMatch(QString::fromUtf8(file.readAll()));
            while (matches.hasNext()) {
                const QString path = matches.next().captured(1);
                // A folder the code puts a name behind, or a pattern: the pictures checks below see the whole name.
                if (!path.endsWith(QLatin1Char('/')) && !path.contains(QLatin1Char('%')))
                    paths << path + QStringLiteral("  (") + name.section(QLatin1Char('/'), -2) + QLatin1Char(')');
            }
        }
        return paths;
    }

    static QStringList missingPictures(const QList<QAction *> &actions)
    {
        QStringList missing;
        for (QAction *action : actions) {
            if (action->isSeparator() || qobject_cast<QWidgetAction *>(action))
                continue;
            if (action->icon().isNull() || action->icon().availableSizes().isEmpty())
                missing << action->text();
        }
        return missing;
    }

private slots:
    void initTestCase() { registerResources(); }

    void everyResourcePathInTheSourcesExists()
    {
        const QStringList named = namedResourcePaths();
        // The scan reads the sources: a handful of names proves it found them.
        QVERIFY2(named.size() > 20, qPrintable(named.join('\n')));
        QStringList missing;
        for (const QString &entry : named) {
            if (!QFile::exists(entry.section(QStringLiteral("  ("), 0, 0)))
                missing << entry;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
    }

    void windowCommandsHaveTheirPictures()
    {
        CTemplateProjectFixture fixture;
        QVERIFY(fixture.stage());
        CRecordingMessageSink sink;
        MainWindow window;
        QList<QAction *> actions = window.projectMenu()->actions() + window.settingsMenu()->actions()
            + window.mainToolBar()->actions();
        QVERIFY(actions.size() > 10);
        QCOMPARE(missingPictures(actions), QStringList());
        CConfig::instance()->setApplicationFolder(QString());
    }

    void treeMenuEntriesHaveTheirPictures()
    {
        QWidget view;
        TreeContextMenu menu(&view);
        const QList<QAction *> actions = view.findChildren<QAction *>();
        QVERIFY(actions.size() >= 14);
        QCOMPARE(missingPictures(actions), QStringList());
    }
};

QTEST_MAIN(tst_ResourcePaths)
#include "tst_resourcepaths.moc"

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
#include <QXmlStreamReader>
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

    // Resource path to the resource files of every program that register it.
    static QMultiMap<QString, QString> registeredPaths()
    {
        QMultiMap<QString, QString> owners;
        const QDir source(QStringLiteral(ZYN_SOURCE_DIR));
        for (const char *program : {"configtool", "designer", "monitor", "server", "shared"}) {
            QDirIterator files(source.filePath(QLatin1String(program)), {"*.qrc"}, QDir::Files,
                               QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString name = files.next();
                QFile file(name);
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                QXmlStreamReader xml(&file);
                QString prefix;
                while (!xml.atEnd()) {
                    if (xml.readNext() != QXmlStreamReader::StartElement)
                        continue;
                    if (xml.name() == QLatin1String("qresource")) {
                        prefix = xml.attributes().value(QLatin1String("prefix")).toString();
                        if (!prefix.endsWith(QLatin1Char('/')))
                            prefix += QLatin1Char('/');
                    } else if (xml.name() == QLatin1String("file")) {
                        const QString alias = xml.attributes().value(QLatin1String("alias")).toString();
                        const QString path = xml.readElementText();
                        owners.insert(QLatin1Char(':') + prefix + (alias.isEmpty() ? path : alias),
                                      source.relativeFilePath(name));
                    }
                }
            }
        }
        return owners;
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

    // Of two resource files registering one path the one registered first
    // wins, and which that is depends on the order the program happens to
    // open its windows in.
    void noTwoResourceFilesRegisterOnePath()
    {
        const QMultiMap<QString, QString> owners = registeredPaths();
        QVERIFY2(owners.uniqueKeys().size() > 50, qPrintable(QString::number(owners.size())));
        QStringList shared;
        for (const QString &path : owners.uniqueKeys()) {
            if (owners.count(path) > 1)
                shared << path + QStringLiteral(": ") + QStringList(owners.values(path)).join(QStringLiteral(", "));
        }
        QVERIFY2(shared.isEmpty(), qPrintable(shared.join('\n')));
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

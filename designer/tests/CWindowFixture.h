#pragma once

#include "CGlobal.h"
#include "CMessageSink.h"
#include "CTestFiles.h"
#include "CUserChoices.h"
#include "MainWindow.h"

#include <QDir>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A temporary application folder with one project (no database) opened in
// a main window; message boxes are recorded and answered, file choices come
// from the test.
class CWindowFixture : public CUserChoices
{
public:
    // Zone "A" holds nothing yet; folder "F" holds zone "C".
    static QByteArray layout(const QString &projectName)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n<project name=\"" + projectName.toUtf8()
            + "\" width=\"1024\" height=\"768\" backpic=\"\" backcolor=\"255\" bIsDisplaybyUser=\"0\">\n"
              "<zone name=\"A\" type=\"3\" backcolor=\"0\" description=\"\" picpath=\"\" height=\"768\" left=\"10\" "
              "top=\"10\" width=\"1024\" username=\"\"/>\n"
              "<folder name=\"F\" type=\"2\" backcolor=\"0\" description=\"\" picpath=\"\" height=\"768\" left=\"50\" "
              "top=\"10\" width=\"1024\" username=\"\">\n"
              "<zones name=\"C\" type=\"3\" backcolor=\"0\" description=\"\" picpath=\"\" height=\"768\" left=\"10\" "
              "top=\"10\" width=\"1024\" username=\"\"/>\n"
              "</folder>\n</project>\n</Root>\n";
    }

    // Project folder relative to the application folder.
    explicit CWindowFixture(const QString &projectFolder = QStringLiteral("Projects/Site"))
    {
        m_projectDir = m_application.path() + QLatin1Char('/') + projectFolder;
        CTestFiles::write(m_projectDir + "/Site.prj", "Site,NZynOrvxCfg_V1.0");
        CTestFiles::write(m_projectDir + "/config.xml", layout("Site"));
        // The fallback symbol every placed device without its own falls back to.
        QDir().mkpath(m_application.path() + "/devico");
        QFile::copy(QStringLiteral(ZYN_APP_DIR "/devico/00.svg"), m_application.path() + "/devico/00.svg");
        CGlobal *global = CGlobal::instance();
        m_realApplicationDir = global->m_strApplicationDir;
        global->m_strApplicationDir = m_application.path();
        global->m_strProjectDir = m_projectDir;
        global->m_listProjects.clear();
        global->m_bModified = false;
        CMessageSink::setHandler([this](const CMessageSink::Message &message) {
            m_messages.append(message.text);
            return m_answers.isEmpty() ? 0 : m_answers.takeFirst();
        });
        setCurrent(this);
    }

    ~CWindowFixture() override
    {
        m_window.reset();
        CGlobal *global = CGlobal::instance();
        global->m_listProjects.clear();
        global->m_strApplicationDir = m_realApplicationDir;
        CMessageSink::resetHandler();
        setCurrent(nullptr);
    }

    // Opens the window and waits for its start-up load.
    MainWindow *open()
    {
        m_window.reset(new MainWindow);
        MainWindow *window = m_window.get();
        if (!QTest::qWaitFor([window] { return window->windowTitle() != QLatin1String("MainWindow"); }, 2000))
            qWarning("the start-up load did not run");
        return window;
    }

    // Opens the window on this layout (none: the one in the project folder)
    // and shows it, as the program starts.
    MainWindow *openShown(const QByteArray &layout = QByteArray())
    {
        if (!layout.isEmpty())
            CTestFiles::write(m_projectDir + "/config.xml", layout);
        MainWindow *window = open();
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("the window was not shown");
        return window;
    }

    QString applicationDir() const { return m_application.path(); }
    QString projectDir() const { return m_projectDir; }

    QStringList chooseFiles(const QString &, const QString &, const QString &) override { return m_files; }
    QString chooseFile(const QString &, const QString &, const QString &) override { return m_files.value(0); }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return m_saveFile; }
    bool printerConfigured() override { return !m_pdfFile.isEmpty(); }
    // The page set-up accepted: the job goes into the PDF file.
    bool setUpPage(QPrinter *printer, QWidget *) override
    {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_pdfFile);
        return true;
    }

    QStringList m_messages;
    // Button indexes for the next boxes (0, yes, once they run out).
    QList<int> m_answers;
    QStringList m_files;
    QString m_saveFile;
    // Empty: no printer configured.
    QString m_pdfFile;

private:
    QTemporaryDir m_application;
    QString m_projectDir;
    QString m_realApplicationDir;
    std::unique_ptr<MainWindow> m_window;
};

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

// Shows pages of a program's help collection in Qt Assistant, started once
// with remote control on and driven through its standard input.  The viewer
// is left running when the program ends unless it is told to end with it.
class CHelpViewer
{
public:
    // collection: the .qhc file relative to the application folder;
    // pageRoot: the qthelp address the page names are appended to;
    // failureTitle: title of the box when the viewer cannot be started.
    // An empty program means "assistant" of the application folder when it
    // is there, else the one on the search path.
    CHelpViewer(const QString &applicationFolder, const QString &collection, const QString &pageRoot,
                const QString &failureTitle, const QString &program = QString());
    ~CHelpViewer();
    CHelpViewer(const CHelpViewer &) = delete;
    CHelpViewer &operator=(const CHelpViewer &) = delete;

    // Ends the viewer when this object goes (a program that closes its help
    // with itself) instead of leaving it running.
    void setEndsWithProgram(bool ends) { m_bEndsWithProgram = ends; }
    // The button of the box shown when the viewer cannot be started.
    void setFailureButton(const QString &text) { m_strFailureButton = text; }

    // True when the viewer runs, already or newly started; otherwise a box.
    bool startAssistant();
    bool showDocumentation(const QString &page);

    QString programPath() const { return m_strProgram; }
    QStringList arguments() const;
    QByteArray sourceCommand(const QString &page) const;

private:
    QString m_strFolder;
    QString m_strCollection;
    QString m_strPageRoot;
    QString m_strFailureTitle;
    QString m_strProgram;
    QString m_strFailureButton;
    bool m_bEndsWithProgram = false;
    std::unique_ptr<QProcess> m_process;
};

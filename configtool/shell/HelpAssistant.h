#pragma once

#include <QString>

#include <memory>

class QProcess;

// Shows pages of the tool's help collection in Qt Assistant, started once
// with remote control on and driven through its standard input.
class HelpAssistant
{
public:
    // An empty folder means the tool's application folder; an empty
    // program the viewer found as programPath() says.
    explicit HelpAssistant(const QString &applicationFolder = QString(), const QString &program = QString());
    ~HelpAssistant();
    HelpAssistant(const HelpAssistant &) = delete;
    HelpAssistant &operator=(const HelpAssistant &) = delete;

    bool startAssistant();
    void showDocumentation(const QString &page);

    // "assistant" of the application folder when it is there, else the one
    // on the search path (the viewer is installed system-wide here).
    QString programPath() const;
    QString collectionPath() const;
    QStringList arguments() const;
    static QByteArray sourceCommand(const QString &page);

private:
    QString m_strFolder;
    QString m_strProgram;
    std::unique_ptr<QProcess> m_process;
};

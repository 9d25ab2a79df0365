#pragma once

#include <QString>
#include <memory>

class QProcess;

// Shows pages of the client's help collection in Qt Assistant, driven over
// its remote-control input.
class HelpAssistant
{
public:
    // An empty program means "assistant" of the application folder when it
    // is there, else the one on the search path.
    explicit HelpAssistant(const QString &appFolder, const QString &program = QString());
    ~HelpAssistant();

    bool showDocumentation(const QString &page);
    QString programPath() const { return m_strProgram; }

private:
    bool startAssistant();

    QString m_strAppFolder;
    QString m_strProgram;
    std::unique_ptr<QProcess> m_process;
};

#pragma once

#include <QByteArray>

// One message as the server writes it (indented JSON, one member a line:
// "key": value), its one-letter members found in one pass: fifty clients
// read in a storm leave no time to search each message once a member.
class CStormMessage
{
public:
    explicit CStormMessage(const QByteArray &message);

    // The member's text, quotes taken off; empty when it has none.
    QByteArray text(char key) const;
    bool is(char key, const char *text) const;
    // The member as a whole number; 0 when it has none or is none.
    int number(char key) const;

private:
    struct Span
    {
        int from = -1;
        int size = 0;
    };

    const Span &span(char key) const;

    const QByteArray &m_message;
    Span m_spans[26];
};

#pragma once

#include <QByteArray>
#include <QString>

// The text QJsonDocument::toJson(Indented) gives a flat object, written
// member by member without building the object: every event the clients
// are told is one, and a login list after a restart makes thousands of them
// at once.  The members come in key order, as Qt writes them; a text with a
// character whose escape this writer does not make (control characters but
// the named ones, DEL, surrogates) fails the whole text, which is then left
// to Qt's own writer.
class CFlatJsonText
{
public:
    CFlatJsonText();

    void addText(const QString &key, const QString &value);
    void addNumber(const QString &key, qint64 value);
    // The text; false when a member was left to Qt.
    bool finish(QByteArray *text);

private:
    void startMember(const QString &key);
    void appendQuoted(const QString &value);

    QByteArray m_text;
    bool m_empty = true;
    bool m_written = true;
};

#pragma once

#include <QByteArray>
#include <QStringList>

class QIODevice;

// Every token of an XML document as a reader sees it, white space, comments,
// processing instructions and CDATA marks included, so that two documents
// compare token by token.  A reading error ends the list with
// "error: <what the reader said>".
QStringList xmlTokens(QIODevice *document);
QStringList xmlTokens(const QByteArray &document);

// The reading error a token list ends with, or nothing.
QString xmlTokensError(const QStringList &tokens);

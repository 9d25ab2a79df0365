/*
 * Turns a message into an answer, the index of the chosen button. The short forms build a Message
 * and pass it to show(), which hands it to the installed handler or, without one, blocks in a
 * modal box. The handler and the flag for a translated interface are process-wide state kept in
 * function-local statics. Button texts are adapted only for the box: a handler and the JSON line
 * get them as the caller wrote them.
 */
#include "CMessageSink.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon boxIcon(CMessageSink::Icon icon)
{
    switch (icon) {
    case CMessageSink::Warning: return QMessageBox::Warning;
    case CMessageSink::Critical: return QMessageBox::Critical;
    case CMessageSink::Question: return QMessageBox::Question;
    case CMessageSink::Information: break;
    }
    return QMessageBox::Information;
}

bool &interfaceTranslated()
{
    static bool translated = false;
    return translated;
}

QString acknowledgement(const QString &text)
{
    // The OK returned here still goes through shownButtonText(): a lone "Yes" reads 确定 in the
    // built-in interface and OK in a translated one.
    if (text == QLatin1String("Yes") || text == QStringLiteral("是"))
        return QStringLiteral("OK");
    return text;
}

int showBox(QWidget *parent, const CMessageSink::Message &message)
{
    QMessageBox box(boxIcon(message.icon), message.title, message.text, QMessageBox::NoButton, parent);
    QList<QPushButton *> buttons;
    // A box with one button only acknowledges: it reads OK, not yes.
    const bool acknowledges = message.buttons.size() == 1;
    for (const QString &text : message.buttons)
        buttons.append(box.addButton(CMessageSink::shownButtonText(acknowledges ? acknowledgement(text) : text),
                                     QMessageBox::AcceptRole));
    // The steps below need at least one button: first() and at() must not meet an empty list.
    // Closing such a box answers 0.
    if (buttons.isEmpty())
        buttons.append(box.addButton(QMessageBox::Ok));
    // An index outside the list, such as 5 with two buttons, falls back to the first button.
    box.setDefaultButton(buttons.value(message.defaultButton, buttons.first()));
    // Escape (or closing the box) takes the last answer, the one that
    // leaves things as they are ("No", "Cancel"), never the first.
    const int escape = int(buttons.size()) - 1;
    box.setEscapeButton(buttons.at(escape));
    box.exec();
    // indexOf() gives -1 when the clicked button is not in the list; that counts as the escape
    // answer.
    const int chosen = int(buttons.indexOf(static_cast<QPushButton *>(box.clickedButton())));
    return chosen < 0 ? escape : chosen;
}

CMessageSink::Handler &currentHandler()
{
    static CMessageSink::Handler handler;
    return handler;
}

} // namespace

int CMessageSink::show(QWidget *parent, const Message &message)
{
    if (currentHandler())
        return currentHandler()(message);
    return showBox(parent, message);
}

int CMessageSink::information(QWidget *parent, const QString &title, const QString &text,
                              const QString &button)
{
    return show(parent, {Information, title, text, {button}, 0});
}

bool CMessageSink::question(QWidget *parent, const QString &title, const QString &text,
                            const QString &yes, const QString &no, bool defaultYes)
{
    // Yes is index 0, so any other answer, a handler's included, counts as no.
    return show(parent, {Question, title, text, {yes, no}, defaultYes ? 0 : 1}) == 0;
}

void CMessageSink::setInterfaceTranslated(bool translated)
{
    interfaceTranslated() = translated;
}

QString CMessageSink::shownButtonText(const QString &text)
{
    if (interfaceTranslated())
        return text;
    static const QHash<QString, QString> chinese{{QStringLiteral("Yes"), QStringLiteral("是")},
                                                 {QStringLiteral("No"), QStringLiteral("否")},
                                                 {QStringLiteral("OK"), QStringLiteral("确定")},
                                                 {QStringLiteral("Ok"), QStringLiteral("确定")},
                                                 {QStringLiteral("Cancel"), QStringLiteral("取消")}};
    // A text outside the table is shown unchanged.
    return chinese.value(text, text);
}

void CMessageSink::setHandler(Handler handler)
{
    currentHandler() = std::move(handler);
}

void CMessageSink::resetHandler()
{
    currentHandler() = nullptr;
}

QByteArray CMessageSink::toJsonLine(const Message &message)
{
    const QJsonObject object{{"icon", message.icon},
                             {"title", message.title},
                             {"text", message.text},
                             {"buttons", QJsonArray::fromStringList(message.buttons)},
                             {"defaultButton", message.defaultButton}};
    // Compact output escapes line breaks inside the texts, so each message takes exactly one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

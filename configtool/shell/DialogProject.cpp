/*
 * Shows a dialog for a project's name and description, checks both texts and hands them on through
 * CConfig. The same dialog serves two cases: with a project given, OK also writes the settings
 * into that project's folder and announces the new name; without one it leaves the texts in
 * CConfig and in the dialog's getters. Control runs from the OK slot through checkText for each
 * field, then to the save, and the dialog is accepted only if every step succeeds.
 */
#include "DialogProject.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CMessageSink.h"
#include "QProject.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// The limit counts characters in the input fields but bytes in checkText. If the encoding takes
// two bytes for a Chinese character, 30 of them fit the field and are then cut to 20.
constexpr int TextLimit = 40;

void notice(const QString &text, const QString &button)
{
    CMessageSink::information(nullptr, QObject::tr("提示"), text, button);
}

} // namespace

DialogProject::DialogProject(QWidget *parent, QProject *project)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_pProject(project)
{
    setObjectName(QStringLiteral("DialogProject"));
    setWindowTitle(tr("新建工程"));
    resize(336, 207);

    auto *nameBox = new QGroupBox(tr("工程名称"), this);
    nameBox->setObjectName(QStringLiteral("groupBox"));
    auto *nameLayout = new QHBoxLayout(nameBox);
    auto *label = new QLabel(tr("工程名："), nameBox);
    label->setObjectName(QStringLiteral("label"));
    m_pName = new QLineEdit(nameBox);
    m_pName->setObjectName(QStringLiteral("lineEdit"));
    m_pName->setMaxLength(TextLimit);
    nameLayout->addWidget(label);
    nameLayout->addWidget(m_pName);

    auto *noteBox = new QGroupBox(tr("工程说明"), this);
    noteBox->setObjectName(QStringLiteral("groupBox_2"));
    auto *noteLayout = new QVBoxLayout(noteBox);
    m_pDescription = new QPlainTextEdit(noteBox);
    m_pDescription->setObjectName(QStringLiteral("textEdit"));
    noteLayout->addWidget(m_pDescription);

    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(nameBox);
    layout->addWidget(noteBox);
    layout->addLayout(buttons);
    // Slots are matched to children by object name, so this must follow the creation and naming of
    // all the widgets. Renaming "btnOK", "btnCancel" or "textEdit" would silently disconnect its
    // slot.
    QMetaObject::connectSlotsByName(this);
}

void DialogProject::setProjectName(const QString &name)
{
    m_strName = name;
    m_pName->setText(name);
}

void DialogProject::setProjectDescription(const QString &description)
{
    m_strDescription = description;
    m_pDescription->setPlainText(description);
}

bool DialogProject::checkText(const QString &text, Field field, QString *used)
{
    static const QRegularExpression forbidden(QStringLiteral("[`~!@#$%^&*()|{}:;\"',?/]"));
    const QString forbiddenMessage = tr("工程名中不能包括`~!@#$%^&*()|{}:;\"',?/");
    // Only the name is refused when empty; an empty description passes.
    if (field == NameField && text.isEmpty()) {
        notice(tr("工程名不能为空"), tr("确定"));
        return false;
    }
    // "." and ".." would name the Projects folder or its parent, and a
    // backslash is a separator wherever the project is copied to Windows.
    if (text.contains(forbidden) || text.contains(QLatin1Char('\\'))
        || (field == NameField && !QProject::isProjectName(text))) {
        notice(forbiddenMessage, tr("OK"));
        return false;
    }
    *used = CGlobal::instance()->truncateToBytes(text, TextLimit);
    // Cutting is reported but is no refusal: the caller goes on with the shortened text in *used.
    // On a refusal *used is left untouched.
    if (*used != text)
        notice(field == NameField ? tr("工程名称超过40个字节!超出部分已截断")
                                  : tr("工程描述超过40个字节!超出部分已截断"),
               tr("OK"));
    return true;
}

void DialogProject::on_btnOK_clicked()
{
    QString name;
    QString description;
    // The name is checked first and a refusal ends the test, so the operator gets one refusal at a
    // time and the dialog stays open.
    if (!checkText(m_pName->text(), NameField, &name)
        || !checkText(m_pDescription->toPlainText(), DescriptionField, &description))
        return;
    CConfig *config = CConfig::instance();
    // The save call receives only the folder, so the new texts go into CConfig beforehand; the
    // former ones are kept to undo that if writing fails.
    const QString formerName = config->m_strProjectName;
    const QString formerNote = config->m_strProjectNote;
    config->m_strProjectName = name;
    config->m_strProjectNote = description;
    if (m_pProject) {
        // The open project's own folder: a project kept outside Projects/ has its settings there too.
        const bool written = config->saveProjectInfo(m_pProject->projectPath());
        CMessageSink::Message message;
        message.icon = CMessageSink::Warning;
        message.title = tr("提示");
        message.buttons = QStringList{tr("Yes")};
        if (!written) {
            // Nothing was stored: the tree and the settings in memory keep the old texts.
            config->m_strProjectName = formerName;
            config->m_strProjectNote = formerNote;
            message.text = tr(" 失败！");
            CMessageSink::show(this, message);
            return;
        }
        emit refresshTree(config->m_strProjectName, 0);
        // Success is news, not a warning.
        message.icon = CMessageSink::Information;
        message.text = tr(" 成功！");
        CMessageSink::show(this, message);
    }
    m_strName = name;
    m_strDescription = description;
    accept();
}

void DialogProject::on_btnCancel_clicked()
{
    // Only the input fields are emptied. The getters still return the texts last set or accepted.
    m_pName->clear();
    m_pDescription->clear();
    reject();
}

void DialogProject::on_textEdit_textChanged()
{
    const QString text = m_pDescription->toPlainText();
    // The surplus is taken from just before the cursor, where the last input ended. Pasting 5
    // characters at position 10 of a 40-character text gives 45 with the cursor at 15: excess is
    // 5, start is 10, and removing 10 to 14 restores the old text.
    const int excess = text.size() - TextLimit;
    if (excess <= 0)
        return;
    const int cursor = m_pDescription->textCursor().position();
    const int start = qMax(0, cursor - excess);
    QString kept = text;
    kept.remove(start, excess);
    // setPlainText would emit textChanged and enter this slot again; the blocker holds until the
    // slot returns.
    const QSignalBlocker blocker(m_pDescription);
    m_pDescription->setPlainText(kept);
    // Replacing the text moves the cursor to the beginning, so it is put back where the surplus
    // was removed, within the new length.
    QTextCursor place = m_pDescription->textCursor();
    place.setPosition(qMin(start, kept.size()));
    m_pDescription->setTextCursor(place);
}

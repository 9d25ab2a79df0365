/*
 * Builds a small fixed-size dialog with two exclusive radio buttons and stores the display style
 * picked there. Confirming turns the checked button into a one-character value, writes it to a
 * settings file, hands the same value to the application state and shows the outcome before the
 * dialog closes. Cancelling closes the dialog and touches neither the file nor the state.
 */
#include "DialogHandKeySet.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CMessageSink.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>

DialogHandKeySet::DialogHandKeySet(QProject *, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogHandKeySet"));
    setWindowTitle(tr("手动盘显示设置"));
    setFixedSize(333, 162);

    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setGeometry(60, 100, 75, 23);
    auto *cancel = new QPushButton(tr("取消"), this);
    cancel->setObjectName(QStringLiteral("pushButton_2"));
    cancel->setGeometry(160, 100, 75, 23);

    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("widget"));
    box->setGeometry(60, 40, 191, 31);
    auto *layout = new QHBoxLayout(box);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    m_pGraphic = new QRadioButton(tr("图形显示"), box);
    m_pGraphic->setObjectName(QStringLiteral("g_radio"));
    m_pTable = new QRadioButton(tr("表格显示"), box);
    m_pTable->setObjectName(QStringLiteral("t_radio"));
    layout->addWidget(m_pGraphic);
    layout->addWidget(m_pTable);
    auto *group = new QButtonGroup(this);
    group->addButton(m_pGraphic);
    group->addButton(m_pTable);
    // Whatever was recorded before, the dialog opens on the graphic display.
    m_pGraphic->setChecked(true);

    // Binds the on_..._clicked slots through the object names set above, so it has to run after
    // the buttons exist and are named. Renaming OKButton or pushButton_2 leaves its slot without a
    // signal.
    QMetaObject::connectSlotsByName(this);
}

QString DialogHandKeySet::settingFile()
{
    return CConfig::instance()->applicationFolder() + QStringLiteral("/lastSet.prj");
}

bool DialogHandKeySet::writeSetting(const QString &value)
{
    // QSaveFile collects the text in a temporary file and replaces the real one in commit(), so a
    // failed write leaves the earlier setting readable.
    QSaveFile file(settingFile());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(value.toLatin1());
    return file.commit();
}

void DialogHandKeySet::on_pushButton_2_clicked()
{
    close();
}

void DialogHandKeySet::on_OKButton_clicked()
{
    QString value;
    if (m_pGraphic->isChecked())
        value = QStringLiteral("1");
    else if (m_pTable->isChecked())
        value = QStringLiteral("2");
    const bool written = writeSetting(value);
    CGlobal::instance()->setHandKeyStyle(value);
    CMessageSink::Message message;
    message.icon = CMessageSink::Warning;
    message.title = tr("提示");
    // A file that could not be written is never reported as a success.
    message.text = written ? tr("设置成功") : tr("设置失败：无法写入文件 %1").arg(settingFile());
    message.buttons = QStringList{tr("确定")};
    CMessageSink::show(this, message);
    close();
}

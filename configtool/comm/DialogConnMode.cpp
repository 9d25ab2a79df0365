/*
 * Loads the stored mode into two radio buttons and, on confirmation, puts the choice into the
 * CConfig singleton, saves it for the project folder and reports the result. Only a successful
 * save emits refreshView and setToolBar, so listeners are not told of a choice that was not
 * stored.
 */
#include "DialogConnMode.h"
#include "ui_DialogConnMode.h"

#include "CConfig.h"
#include "CMessageSink.h"

DialogConnMode::DialogConnMode(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogConnMode)
    , m_strProjectFolder(CConfig::instance()->m_strFolder)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("模式设置"));
    setFixedSize(350, 250);
    const int mode = CConfig::instance()->m_uchMode;
    // Any value other than 0 or 1 leaves the buttons as the form set them.
    if (mode == 0)
        ui->radioButton->setChecked(true);
    else if (mode == 1)
        ui->radioButton_2->setChecked(true);
}

DialogConnMode::~DialogConnMode()
{
    delete ui;
}

bool DialogConnMode::saveMode(int mode)
{
    return CConfig::instance()->saveConnectionMode(static_cast<quint8>(mode), m_strProjectFolder);
}

void DialogConnMode::on_pushButton_clicked()
{
    const int mode = ui->radioButton->isChecked() ? 0 : 1;
    CConfig *config = CConfig::instance();
    config->m_uchMode = static_cast<quint8>(mode);
    const QString title = QStringLiteral("提示");
    if (!saveMode(mode)) {
        CMessageSink::information(this, title, QStringLiteral("设置失败"), QStringLiteral("OK"));
        return;
    }
    emit refreshView(config->m_strProjectName, mode);
    emit setToolBar(mode == 0);
    CMessageSink::information(this, title, QStringLiteral("设置成功!"), QStringLiteral("OK"));
}

void DialogConnMode::on_pushButton_2_clicked()
{
    close();
}

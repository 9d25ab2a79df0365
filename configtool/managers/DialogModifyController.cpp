/*
 * Lets the user change the name and number of a controller in the open project. setControllerInfo
 * must run first, because it sets the number that the checks and updates work from. OK checks the
 * input, confirms that the controller still exists, and then takes one of two paths: a plain
 * rename of one row, or a renumbering of the tables that carry the number, followed by the picture
 * file. Either path, when it succeeds, emits two signals that hand the change on, and the dialog
 * stays open.
 */
#include "DialogModifyController.h"
#include "ui_DialogModifyController.h"

#include "CGlobal.h"
#include "CMessageSink.h"
#include "CProjectSchema.h"
#include "CTransactionGuard.h"
#include "setControllerBackGroud.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Every table besides ControllerInfo whose rows carry the controller number.
const char *const numberedTables[] = {"DeviceInfo", "GroupInfo",  "KeyInfo",  "LightKeyInfo",
                                      "LoopInfo",   "PanelInfo", "RecordInfo"};

} // namespace

DialogModifyController::DialogModifyController(QWidget *parent, const QString &projectFolder)
    : QDialog(parent),
      ui(new Ui::DialogModifyController),
      m_strProjectPath(projectFolder)
{
    ui->setupUi(this);
    setFixedSize(300, 200);
    ui->lineId->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), ui->lineId));
}

DialogModifyController::~DialogModifyController()
{
    delete ui;
}

// Serves both as the set to check against and as the text shown in the refusal. The dash is not in
// it, so a name may contain one.
QString DialogModifyController::forbiddenCharacters()
{
    return QStringLiteral("`~!@#$%^&*()|{}:;\"',?/");
}

void DialogModifyController::setControllerInfo(const QModelIndex &index, QString label)
{
    m_nControllerId = CGlobal::instance()->selectedControllerId();
    ui->lineId->setText(QString::number(m_nControllerId));
    // Only the first dash separates number and name, so "3-Pump-2" gives "Pump-2"; a label without
    // a dash is taken whole. The number comes from CGlobal, not from the label.
    const int dash = label.indexOf(QLatin1Char('-'));
    ui->lineName->setText(dash < 0 ? label : label.mid(dash + 1));
    m_index = index;
}

bool DialogModifyController::checkInput()
{
    const QString refusal = inputRefusal();
    if (refusal.isEmpty())
        return true;
    tell(refusal);
    return false;
}

// Returns the first reason to refuse, or an empty string when the input can be used. Length,
// emptiness, range and characters are tested first, so the database is asked only about input that
// is well formed.
QString DialogModifyController::inputRefusal() const
{
    const QString idText = ui->lineId->text();
    const QString name = ui->lineName->text();
    if (name.size() > MaxNameLength)
        return tr("控制器名称不能超过40个字符!");
    if (idText.isEmpty() || name.isEmpty())
        return tr("控制器名称和控制器ID不能为空!");
    // The validator lets only digits through, at most three of them.
    const int newId = idText.toInt();
    if (newId > CProjectSchema::LastControllerId)
        return tr("控制器ID不能大于250!");
    if (newId < CProjectSchema::FirstControllerId)
        return tr("控制器ID不能小于1!");
    // The list holds characters such as ^ that can have a meaning in a pattern; escaped, each one
    // stands for itself inside the brackets.
    const QRegularExpression forbidden(QLatin1Char('[')
                                       + QRegularExpression::escape(forbiddenCharacters()) + QLatin1Char(']'));
    if (name.contains(forbidden) || idText.contains(forbidden))
        return tr("不能包括") + forbiddenCharacters();
    // An unchanged number is not looked up: the query would find the controller's own row and
    // refuse every plain rename.
    if (newId != m_nControllerId && idTaken(newId))
        return tr("控制器ID已经存在，请更换ID!");
    if (nameTaken(name))
        return tr("控制器名称已经存在，请更换控制器名称!");
    return QString();
}

bool DialogModifyController::idTaken(int controllerId) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select ControllerID from ControllerInfo where ControllerId = ?"));
    query.addBindValue(controllerId);
    return query.exec() && query.next();
}

// A clash is another controller that already bears the name.  Keeping the
// current name is never a clash, also when an older project holds it twice.
bool DialogModifyController::nameTaken(const QString &name) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select ControllerName from ControllerInfo where ControllerId = ?"));
    query.addBindValue(m_nControllerId);
    if (query.exec() && query.next() && query.value(0).toString() == name)
        return false;
    query.prepare(QStringLiteral("select ControllerID from ControllerInfo where ControllerName = ? "
                                 "and ControllerId <> ?"));
    query.addBindValue(name);
    query.addBindValue(m_nControllerId);
    return query.exec() && query.next();
}

void DialogModifyController::on_CandelButton_clicked()
{
    close();
}

void DialogModifyController::on_OKButton_clicked()
{
    if (!checkInput())
        return;
    // The tree works on while the dialog is open: the controller may have
    // been deleted meanwhile, and nothing is left to change.
    if (!idTaken(m_nControllerId)) {
        tell(tr("控制器%1已经删除，没有作任何修改!").arg(m_nControllerId));
        close();
        return;
    }
    // A number typed with leading zeros is the number itself.
    const int newId = ui->lineId->text().toInt();
    const QString name = ui->lineName->text();
    const QString oldText = QString::number(m_nControllerId);
    // The comparison is between integers, so for controller 7 an entry of "007" is a plain rename.
    if (newId == m_nControllerId) {
        if (!rename(name)) {
            tell(tr("控制器修改失败，没有作任何修改!"));
            return;
        }
        // The 0 stands where the renumbering path passes the new number. m_nControllerId still
        // fits the stored row, so another rename can follow while the dialog is open.
        emit sendModifyControllerInfo(m_nControllerId, 0, name);
        emit sendModifyControllerTreeItem(m_index, oldText + QLatin1Char('-') + name);
        tell(tr("控制器修改成功!"));
        return;
    }
    if (!renumber(newId, name)) {
        tell(tr("控制器ID修改失败，所有修改已撤销!"));
        return;
    }
    // The file is moved only after the commit, because rolling back the database would not bring a
    // renamed file back.
    renamePicture(newId);
    // The tree text keeps the old number beside the new name, and the closing message asks for a
    // restart. The info signal carries both numbers.
    emit sendModifyControllerTreeItem(m_index, oldText + QLatin1Char('-') + name);
    emit sendModifyControllerInfo(m_nControllerId, newId, name);
    tell(tr("控制器修改成功! 请重启配置管理工具!"));
}

// A single statement on one table, so it needs no transaction guard as renumber does. exec() also
// succeeds when no row matches, which is why the caller first checks that the controller exists.
bool DialogModifyController::rename(const QString &name)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("update ControllerInfo set ControllerName = ? where ControllerID = ?"));
    query.addBindValue(name);
    query.addBindValue(m_nControllerId);
    if (query.exec())
        return true;
    qWarning().noquote() << "controller" << m_nControllerId << "not renamed:" << query.lastError().text();
    return false;
}

// Runs every update in one transaction, so that the tables do not end up under different numbers.
// A failed step is reported to the guard and the remaining steps still run; the result of commit()
// is the one answer the caller acts on.
bool DialogModifyController::renumber(int newId, const QString &name)
{
    QSqlDatabase database = QSqlDatabase::database();
    CTransactionGuard group(database, QStringLiteral("renumber controller %1 to %2").arg(m_nControllerId).arg(newId));
    QSqlQuery query(database);
    query.prepare(QStringLiteral("update ControllerInfo set ControllerID = ?, ControllerName = ? "
                                 "where ControllerID = ?"));
    // The placeholders are filled by position: a change from 3 to 12 binds 12, the name, then 3.
    query.addBindValue(newId);
    query.addBindValue(name);
    query.addBindValue(m_nControllerId);
    if (!query.exec())
        group.fail(query.lastError().text());
    for (const char *table : numberedTables) {
        // A table name cannot be a bound value, so it is put into the text and the statement is
        // prepared anew for each table.
        query.prepare(QStringLiteral("update %1 set ControllerID = ? where ControllerID = ?").arg(QLatin1String(table)));
        query.addBindValue(newId);
        query.addBindValue(m_nControllerId);
        if (!query.exec())
            group.fail(QStringLiteral("%1: %2").arg(QLatin1String(table), query.lastError().text()));
    }
    // Releases the statement before other code works on the same connection and before the commit.
    query.finish();
    if (!CProjectSchema::renumberFormulaTables(database, m_nControllerId, newId))
        group.fail(QStringLiteral("formula tables not renumbered"));
    return group.commit();
}

// A picture left under the new number belongs to no controller any more (the
// number was free); the controller's own picture takes its place.
void DialogModifyController::renamePicture(int newId) const
{
    const QString oldFile = setControllerBackGroud::pictureFile(m_strProjectPath, m_nControllerId);
    const QString newFile = setControllerBackGroud::pictureFile(m_strProjectPath, newId);
    if (!QFile::exists(oldFile))
        return;
    // QFile::rename does not overwrite an existing file, so the old one has to go first. Failures
    // here are only logged, since the database change already stands.
    if (QFile::exists(newFile) && !QFile::remove(newFile))
        qWarning().noquote() << "stale picture" << newFile << "cannot be removed";
    if (!QFile::rename(oldFile, newFile))
        qWarning().noquote() << "picture" << oldFile << "not renamed to" << newFile;
}

void DialogModifyController::tell(const QString &text)
{
    CMessageSink::information(this, tr("提示"), text, tr("确定"));
}

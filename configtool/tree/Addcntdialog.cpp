/*
 * Shows the dialog for adding controllers (mode 0) or numbered parts of one controller, such as
 * loops and panels. The mode picks the texts, the limit and the PanelInfo type, and the lists
 * offer only numbers the database does not show as taken. The constructor builds the form,
 * connects the slots by name and then fills the lists, an order the mode 0 lists depend on.
 * Nothing is inserted here: OK packs the choice into a CEvent and emits it for the receivers to
 * act on.
 */
#include "Addcntdialog.h"

#include "CConfig.h"
#include "CEvent.h"
#include "CGlobal.h"
#include "CMessageSink.h"

#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

const int kMaxControllers = 250;
// Compared with the size after toLocalBytes(), so text in multi-byte characters reaches the limit
// with fewer than 40 characters.
const int kMaxNameBytes = 40;

// What the dialog needs to know about one mode. The name fills the read-only name field in every
// mode but 0, and defaultMaximum applies when the configuration holds 0.
struct ModeText
{
    int mode;
    const char *title;
    const char *name;
    const char *label;
    int defaultMaximum;
    int panelType;
};

// Titles, fixed names, number labels, default maxima and PanelInfo types.
const ModeText kModes[] = {
    {0, "添加控制器：", "", "控制器地址:", kMaxControllers, 0},
    {3, "添加手动盘：", "手动盘", "手动盘号:", 9, 3},
    {4, "添加回路：", "回路", "回路号:", 10, 6},
    {6, "添加直控盘：", "直控盘", "直控盘号:", 5, 11},
    {7, "添加显示盘：", "显示盘", "显示盘号:", 2, 12},
    {8, "添加网络节点：", "网络节点", "节点号:", 2, 7},
};

// Returns a pointer into the static table, which the caller must not delete, or nullptr for a mode
// without a row, such as 5.
const ModeText *modeText(int mode)
{
    for (const ModeText &text : kModes) {
        if (text.mode == mode)
            return &text;
    }
    return nullptr;
}

QString nineDigits(const QString &number)
{
    // Pads on the left, so "7" becomes "000000007"; longer text is not cut.
    return number.rightJustified(9, QLatin1Char('0'));
}

} // namespace

Addcntdialog::Addcntdialog(QWidget *parent, int mode, const QString &caption, const QString &controllerNumber,
                           QProject *project)
    : QDialog(parent)
    , m_strCaption(caption)
    , m_strControllerNumber(controllerNumber)
    , m_strModelFallback(CConfig::instance()->m_strName)
    , m_pProject(project)
    , m_nMode(mode)
    , m_nProjectType(CConfig::instance()->controllerType())
{
    // The widgets must exist and carry their object names before connectSlotsByName() looks for
    // them. The lists are filled after that on purpose: in mode 0 the first number added to cmbID
    // fires on_cmbID_currentTextChanged(), which is what fills cmbCount.
    buildForm();
    QMetaObject::connectSlotsByName(this);
    applyMode();
    if (m_nMode == 0)
        fillControllerLists();
    else if (modeText(m_nMode))
        fillPanelLists();
    // Connected only after the lists are filled, hence the explicit call that sets the button's
    // first state.
    connect(cmbID, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Addcntdialog::updateOkButton);
    connect(cmbCount, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Addcntdialog::updateOkButton);
    updateOkButton();
}

void Addcntdialog::buildForm()
{
    setObjectName(QStringLiteral("Addcntdialog"));
    auto *groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    const auto label = [groupBox](const QString &text, const char *name) {
        auto *shown = new QLabel(text, groupBox);
        // Object names are more than labels: slots such as on_cmbID_currentTextChanged() are
        // matched against them at run time, so renaming a widget here disconnects its slot without
        // a compile error.
        shown->setObjectName(QLatin1String(name));
        return shown;
    };
    const auto line = [groupBox](const char *name) {
        auto *edit = new QLineEdit(groupBox);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    const auto list = [groupBox](const char *name) {
        auto *combo = new QComboBox(groupBox);
        combo->setObjectName(QLatin1String(name));
        return combo;
    };
    labName = label(tr("描述："), "labName");
    QFont font = labName->font();
    font.setPointSize(10);
    labName->setFont(font);
    editName = line("editName");
    // The user cannot type a name; it comes from the mode's fixed text or, in mode 0, from number
    // and model.
    editName->setReadOnly(true);
    editName->setMaxLength(100);
    labId = label(QString(), "labId");
    cmbID = list("cmbID");
    labType = label(tr("控制器类型："), "labType");
    cmbType = list("cmbType");
    labCode = label(tr("网络节点编码："), "labCode");
    editNumber = line("editNumber");
    labDescription = label(tr("控制器注释："), "labDescription");
    editDescirption = line("editDescirption");
    labCount = label(tr("数量："), "labCount");
    cmbCount = list("cmbCount");
    auto *rows = new QFormLayout(groupBox);
    rows->addRow(labName, editName);
    rows->addRow(labId, cmbID);
    rows->addRow(labType, cmbType);
    rows->addRow(labCode, editNumber);
    rows->addRow(labDescription, editDescirption);
    rows->addRow(labCount, cmbCount);

    btnOK = new QPushButton(tr("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnQuit = new QPushButton(tr("退出"), this);
    btnQuit->setObjectName(QStringLiteral("btnQuit"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnQuit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(groupBox);
    layout->addLayout(buttons);
    // Hidden but still in use: choosing a type writes the model into this field, and mode 0 sends
    // it as the description.
    labDescription->hide();
    editDescirption->hide();
}

void Addcntdialog::applyMode()
{
    // The code field is hidden in every mode, yet in mode 0 its text supplies the controller id of
    // the request.
    labCode->hide();
    editNumber->hide();
    if (m_nMode != 0) {
        labType->hide();
        cmbType->hide();
    }
    setFixedSize(389, 360);
    if (const ModeText *text = modeText(m_nMode)) {
        setWindowTitle(tr(text->title));
        labId->setText(tr(text->label));
        if (m_nMode != 0)
            editName->setText(tr(text->name));
    }
}

void Addcntdialog::fillControllerLists()
{
    const QList<int> taken = controllerIds();
    for (int n = 1; n <= kMaxControllers; ++n) {
        if (!taken.contains(n))
            cmbID->addItem(QString::number(n));
    }
    QStringList models;
    // Project type 240 has two fixed models. Other types take theirs from the configuration, or
    // the name configured when the dialog opened if that list is empty.
    if (m_nProjectType == 240) {
        models << QStringLiteral("Orvx Fire Control panel") << QStringLiteral("Repeater Control panel");
    } else {
        for (const QString &model : qAsConst(CConfig::instance()->m_strModelList)) {
            if (!model.isEmpty())
                models << model;
        }
        if (CConfig::instance()->m_strModelList.isEmpty())
            models << m_strModelFallback;
    }
    // The first item added becomes current and fires the type slots, which complete the name, for
    // example "1-" plus the model, and set the hidden description.
    cmbType->addItems(models);
    editNumber->setText(nineDigits(cmbID->currentText()));
}

void Addcntdialog::fillPanelLists()
{
    // The maximum is exclusive: a value of 10 offers the numbers 1 to 9.
    const int maximum = panelMaximum();
    for (int n = 1; n < maximum; ++n) {
        if (isNumberFree(n))
            cmbID->addItem(QString::number(n));
    }
    // The count is limited by how many places are left, not by the chosen number: with a maximum
    // of 10 and three existing rows, 1 to 6 are offered.
    const int counts = maximum - 1 - existingCount();
    for (int n = 1; n <= counts; ++n)
        cmbCount->addItem(QString::number(n));
}

int Addcntdialog::panelMaximum() const
{
    const CConfig *config = CConfig::instance();
    int maximum = 0;
    switch (m_nMode) {
    case 3: maximum = config->m_uchMaxHandKeyPanel; break;
    case 4: maximum = config->m_uchMaxLoop; break;
    case 6: maximum = config->m_uchMaxMulDevPanel; break;
    case 7: maximum = config->m_uchMaxDisplayPanel; break;
    case 8: maximum = config->m_uchMaxNetNode; break;
    default: break;
    }
    // A configured 0 means not set and gives way to the table's default.
    const ModeText *text = modeText(m_nMode);
    return maximum == 0 && text ? text->defaultMaximum : maximum;
}

int Addcntdialog::panelType() const
{
    // A result of 0 means that the mode has no rows in PanelInfo; isNumberFree() and
    // existingCount() rely on this before they build a query.
    const ModeText *text = modeText(m_nMode);
    return text ? text->panelType : 0;
}

QList<int> Addcntdialog::controllerIds() const
{
    QList<int> ids;
    QSqlQuery query;
    // Read from the database on each call, so the result is current. On failure the list is empty,
    // which callers cannot tell from a project without controllers.
    if (!query.exec(QStringLiteral("select ControllerId from ControllerInfo order by ControllerId"))) {
        qWarning() << "add dialog: controllers unreadable:" << query.lastError().text();
        return ids;
    }
    while (query.next())
        ids << query.value(0).toInt();
    return ids;
}

bool Addcntdialog::isNumberFree(int n) const
{
    QSqlQuery query;
    if (m_nMode == 0) {
        query.prepare(QStringLiteral("select count(*) from ControllerInfo where ControllerId = ?"));
        query.addBindValue(n);
    } else if (panelType() != 0) {
        // A panel number is unique only within its type and controller, so loop 3 does not block
        // hand panel 3, nor loop 3 of another controller.
        query.prepare(QStringLiteral("select count(*) from PanelInfo where panelNo = ? and paneltype = ? "
                                     "and controllerId = ?"));
        query.addBindValue(n);
        query.addBindValue(panelType());
        query.addBindValue(m_strControllerNumber.toInt());
    } else {
        return true;
    }
    // A query that fails counts as no rows.
    return !query.exec() || !query.next() || query.value(0).toInt() == 0;
}

int Addcntdialog::existingCount() const
{
    if (panelType() == 0)
        return 0;
    QSqlQuery query;
    query.prepare(QStringLiteral("select count(*) from PanelInfo where paneltype = ? and controllerId = ?"));
    query.addBindValue(panelType());
    query.addBindValue(m_strControllerNumber.toInt());
    return query.exec() && query.next() ? query.value(0).toInt() : 0;
}

QString Addcntdialog::forbiddenCharacters()
{
    return QStringLiteral("`~!@#$%^&*()|{}:;\"',?/");
}

QString Addcntdialog::nameRefusal(const QString &name)
{
    // Returns the first reason for refusal, or an empty string for an acceptable name. The list of
    // forbidden characters is part of the message, so the user sees all of them at once.
    if (name.isEmpty())
        return tr("名称不能为空!");
    if (CGlobal::instance()->toLocalBytes(name).size() > kMaxNameBytes)
        return tr("名称不能超过40个字符!");
    const QString forbidden = forbiddenCharacters();
    for (const QChar character : name) {
        if (forbidden.contains(character))
            return tr("不能包括") + forbidden;
    }
    return QString();
}

void Addcntdialog::warn(const QString &text)
{
    CMessageSink::information(this, tr("提示"), text, QStringLiteral("OK"));
}

// Nothing can be added while every number is taken.
void Addcntdialog::updateOkButton()
{
    btnOK->setEnabled(cmbID->count() > 0 && cmbCount->count() > 0);
}

void Addcntdialog::on_btnOK_clicked()
{
    // An index of -1 means an empty list. The button is disabled in that case, but the slot checks
    // again before it reads either text.
    if (cmbID->currentIndex() < 0 || cmbCount->currentIndex() < 0) {
        qWarning() << "add dialog: no free number, nothing added";
        return;
    }
    CEvent request;
    request.m_nCommand = 2;
    request.m_nIoKey = 1;
    // The numbers offered in mode 0 end at 250, which still fits into eight bits.
    request.m_uchAddress = quint8(cmbID->currentText().toInt());
    request.m_uchKind = quint8(m_nMode);
    request.m_nCount = cmbCount->currentText().toInt();
    request.m_strText1 = editName->text();
    request.m_strText3 = cmbID->currentText();
    // Checked before any signal goes out, so a refusal changes nothing and leaves the dialog open.
    const QString refusal = nameRefusal(request.m_strText1);
    if (!refusal.isEmpty()) {
        warn(refusal);
        return;
    }
    request.m_strText2 = m_strCaption;
    // In the other modes this is the controller the new parts belong to; mode 0 overwrites it
    // below with the new controller's own number.
    request.m_uchControllerId = quint8(m_strControllerNumber.toInt());
    if (m_nMode == 0) {
        if (CGlobal::instance()->toLocalBytes(editDescirption->text()).size() > kMaxNameBytes) {
            warn(tr("注释不能超过40个字符!"));
            return;
        }
        emit delZone();
        const int selected = cmbID->currentText().toInt();
        // Marks an insertion before existing controllers. With 1, 2 and 5 present, choosing 3
        // sends "insert", while choosing 6 keeps the text "6".
        for (int id : controllerIds()) {
            if (id > selected)
                request.m_strText3 = QStringLiteral("insert");
        }
        CConfig::instance()->setName(cmbType->currentText());
        // Turns the padded text back into a number, for example "000000003" into 3.
        request.m_uchControllerId = quint8(editNumber->text().toInt());
        request.m_strText2 = editDescirption->text();
        qDebug() << "------------------------" << request.m_strText1;
        // A new controller is announced twice: by this signal, and by sendEvent below, which every
        // mode emits.
        emit sendControllerEvent(QVariant::fromValue(request));
    }
    emit sendEvent(QVariant::fromValue(request));
    // Emitted after the request, so receivers connected directly have handled the request before
    // the refresh reaches them.
    emit sendrefresh();
    close();
}

void Addcntdialog::on_btnQuit_clicked()
{
    close();
}

void Addcntdialog::on_cmbID_currentTextChanged(const QString &text)
{
    // In the other modes the count does not depend on the chosen number and was filled once by
    // fillPanelLists().
    if (m_nMode != 0)
        return;
    const int selected = text.toInt();
    // Controllers above the chosen number take up places too. With 1, 2 and 5 present and 3
    // chosen, one lies above, so the counts run to 250 - 3 - 1 = 246.
    int above = 0;
    for (int id : controllerIds())
        above += id > selected ? 1 : 0;
    cmbCount->clear();
    for (int n = 1; n <= kMaxControllers - selected - above; ++n)
        cmbCount->addItem(QString::number(n));
    // For number 250 the loop adds nothing; this entry keeps a count of 1 available, without which
    // OK would stay disabled.
    if (cmbCount->count() == 0)
        cmbCount->addItem(QStringLiteral("1"));
    editName->setText(text + QLatin1Char('-') + cmbType->currentText());
    editNumber->setText(nineDigits(text));
}

void Addcntdialog::on_cmbID_currentIndexChanged(int)
{
}

void Addcntdialog::on_cmbType_currentTextChanged(const QString &text)
{
    // The counterpart of on_cmbID_currentTextChanged(): whichever list changes, the name is
    // rebuilt from both.
    if (m_nMode == 0)
        editName->setText(cmbID->currentText() + QLatin1Char('-') + text);
}

void Addcntdialog::on_cmbType_currentIndexChanged(int)
{
    editNumber->setText(nineDigits(cmbID->currentText()));
    // Makes the model the description that on_btnOK_clicked() later checks for length and sends.
    editDescirption->setText(cmbType->currentText());
}

void Addcntdialog::on_Addcntdialog_accepted()
{
}

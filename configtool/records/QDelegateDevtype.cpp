/*
 * Shows a device type code as an icon with a name and edits it through a combo box of the known
 * types. The constructor copies names and icons out of CConfig, so types added there later do not
 * reach an existing delegate. For painting, cellFor() picks icon and texts by the length of the
 * cell's text, measured against CGlobal's deviceTypeWidth. For editing, a signal of the combo box
 * leads through commitData() to setModelData(), which writes a number to the model.
 */
#include "QDelegateDevtype.h"

#include "CConfig.h"
#include "CGlobal.h"

#include <QComboBox>
#include <QPainter>

namespace {

// Returns a reference to one function shared by all delegates, so setTypeNameLookup() changes the
// names for every one of them, existing ones included.
QDelegateDevtype::TypeNameLookup &typeNameLookup()
{
    // The event catalogue's reader plugs itself in here; until then short
    // device codes show no name.
    static QDelegateDevtype::TypeNameLookup lookup = [](quint8) { return QString(); };
    return lookup;
}

QString fixedText(int type)
{
    switch (type) {
    case 94: return QDelegateDevtype::tr("All Strobe");
    case 95: return QDelegateDevtype::tr("All Sounder/Stobe");
    case 96: return QDelegateDevtype::tr("Whole Zone");
    case 97: return QDelegateDevtype::tr("Whole Loop");
    case 98: return QDelegateDevtype::tr("Whole Panel");
    default: return QString();
    }
}

constexpr int kIconSize = 16;

} // namespace

QDelegateDevtype::QDelegateDevtype(int kind, QObject *parent)
    : QItemDelegate(parent)
{
    Q_UNUSED(kind)
    CConfig *config = CConfig::instance();
    const QMap<int, DeviceTypeInfo> types = config->m_mapDeviceType;
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        // Types with an undefined name get neither name nor icon here, and the editor does not
        // offer them either.
        if (CConfig::isUndefinedName(it.value()))
            continue;
        typeNames.insert(it.key(), it->name);
        typeIcons.insert(it.key(), config->devicePixmap(it.key()));
    }
}

void QDelegateDevtype::setTypeNameLookup(TypeNameLookup lookup)
{
    // An empty function is replaced by one that names nothing, so cellFor() can call the lookup
    // without testing it.
    typeNameLookup() = lookup ? std::move(lookup) : [](quint8) { return QString(); };
}

QDelegateDevtype::Cell QDelegateDevtype::cellFor(const QString &text) const
{
    const int width = CGlobal::instance()->deviceTypeWidth;
    Cell cell;
    // Longer texts take one of two forms. With a width of 3, "12345" is short and its last two
    // digits, 45, go to the lookup; "1234567" is shown whole with the icon of type 567, while
    // "9034567" is shown whole and no icon is chosen for it.
    if (text.size() > width) {
        if (text.size() >= 7 && !text.startsWith(QLatin1String("90")))
            cell.iconType = text.right(width).toInt();
        if (text.size() < 7)
            cell.texts << typeNameLookup()(quint8(text.right(2).toInt() % 256));
        else
            cell.texts << text;
        return cell;
    }
    // Text that is empty or not a number converts to 0 and is treated as type 0.
    const int type = text.toInt();
    cell.iconType = type;
    if (typeNames.contains(type))
        cell.texts << typeNames.value(type);
    const QString fixed = fixedText(type);
    if (!fixed.isEmpty())
        cell.texts << fixed;
    return cell;
}

void QDelegateDevtype::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const QRect rect = option.rect;
    // The highlight replaces the model's background colour, and is drawn only if the style asks
    // for decorations to be selected too.
    if (option.showDecorationSelected && (option.state & QStyle::State_Selected)) {
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (option.state & QStyle::State_Active)                               ? QPalette::Active
                                                                                   : QPalette::Inactive;
        painter->fillRect(rect, option.palette.brush(group, QPalette::Highlight));
    } else {
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.canConvert<QColor>() && background.value<QColor>().isValid())
            painter->fillRect(rect, background.value<QColor>());
    }
    const Cell cell = cellFor(index.data(Qt::DisplayRole).toString());
    // QRect::bottom() is the last row inside, hence the plus one: a cell of 30 rows from 0 has its
    // centre at 15, and the icon starts at row 7.
    const int centre = rect.top() + (rect.bottom() - rect.top() + 1) / 2;
    int iconWidth = 0;
    // A type without an icon yields a null pixmap; the text then starts 10 pixels from the left
    // instead of 26.
    const QPixmap icon = cell.iconType < 0 ? QPixmap() : typeIcons.value(cell.iconType);
    if (!icon.isNull()) {
        painter->drawPixmap(rect.left() + 5, centre - 8,
                            icon.scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        iconWidth = kIconSize;
    }
    // The point given to drawText() is the baseline, so it lies a little below the centre to make
    // the text look centred.
    for (const QString &text : cell.texts)
        painter->drawText(QPoint(rect.left() + iconWidth + 10, centre + 4), text);
}

QWidget *QDelegateDevtype::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    auto *editor = new QComboBox(parent);
    connect(editor, &QComboBox::textActivated, this,
            &QDelegateDevtype::commitAndCloseEditor);
    connect(editor, &QComboBox::currentTextChanged, this, &QDelegateDevtype::commitAndCloseEditor);
    for (auto it = typeNames.cbegin(); it != typeNames.cend(); ++it)
        editor->insertItem(editor->count(), QIcon(typeIcons.value(it.key())), it.value());
    // QItemDelegate's event filter handles keys such as Enter and Escape and the loss of focus.
    // The cast is needed because createEditor() is const.
    editor->installEventFilter(const_cast<QDelegateDevtype *>(this));
    return editor;
}

int QDelegateDevtype::leadingNumber(const QString &text)
{
    // The whole prefix must be a number, or the result is 0: with a width of 3, "012ab" gives 12
    // but "12ab" gives 0.
    return text.left(CGlobal::instance()->deviceTypeWidth).toInt();
}

void QDelegateDevtype::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor))
        box->setCurrentIndex(leadingNumber(index.data(Qt::DisplayRole).toString()));
}

void QDelegateDevtype::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!box || !model)
        return;
    model->setData(index, leadingNumber(box->currentText()), Qt::EditRole);
    // Asks a model that caches edits to pass them on at once; others need do nothing.
    model->submit();
}

void QDelegateDevtype::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    Q_UNUSED(index)
    editor->setGeometry(option.rect);
}

// Works only as a slot: sender() is the combo box that emitted the signal, and null on a direct
// call, when nothing happens. The text is not needed because setModelData() reads the box itself.
void QDelegateDevtype::commitAndCloseEditor(const QString &text)
{
    Q_UNUSED(text)
    if (auto *editor = qobject_cast<QWidget *>(sender()))
        emit commitData(editor);
}

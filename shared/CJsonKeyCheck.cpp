#include "CJsonKeyCheck.h"

#include <QString>

#include <algorithm>
#include <cstring>

void CJsonKeyCheck::reset()
{
    m_levels.clear();
    m_keys.clear();
    m_keyBytes.clear();
    m_repeated.clear();
    m_inKey = false;
}

void CJsonKeyCheck::open(char bracket)
{
    m_levels.append(Level{bracket == '{', bracket == '{', int(m_keys.size()), m_keyBytes.size()});
}

bool CJsonKeyCheck::close()
{
    if (m_levels.isEmpty())
        return true;
    const Level level = m_levels.takeLast();
    const bool repeated = level.object && findRepeat(level.firstKey);
    m_keys.resize(size_t(level.firstKey));
    m_keyBytes.truncate(level.firstKeyByte);
    return !repeated;
}

void CJsonKeyCheck::comma()
{
    if (!m_levels.isEmpty() && m_levels.last().object)
        m_levels.last().expectKey = true;
}

void CJsonKeyCheck::stringBegins()
{
    if (m_levels.isEmpty() || !m_levels.last().expectKey)
        return;
    m_levels.last().expectKey = false;
    m_inKey = true;
    m_keyStart = m_keyBytes.size();
}

void CJsonKeyCheck::stringEnds()
{
    if (!m_inKey)
        return;
    m_inKey = false;
    if (m_keyBytes.indexOf('\\', m_keyStart) >= 0) {
        const QByteArray key = decoded(m_keyBytes.mid(m_keyStart));
        m_keyBytes.truncate(m_keyStart);
        m_keyBytes.append(key);
    }
    const int size = m_keyBytes.size() - m_keyStart;
    m_keys.push_back(Key{m_keyStart, size});
}

QByteArray CJsonKeyCheck::keyText(const Key &key) const
{
    return QByteArray::fromRawData(m_keyBytes.constData() + key.offset, key.size);
}

bool CJsonKeyCheck::isBefore(const Key &a, const Key &b) const
{
    const int common = qMin(a.size, b.size);
    const int order = std::memcmp(m_keyBytes.constData() + a.offset, m_keyBytes.constData() + b.offset, size_t(common));
    return order != 0 ? order < 0 : a.size < b.size;
}

// Sorted by their bytes, equal keys lie side by side: an object of many keys
// costs a sort, whatever the keys are.  A hash would be cheaper on average,
// but keys chosen to share one value would make every comparison a full one.
bool CJsonKeyCheck::findRepeat(int firstKey)
{
    const auto begin = m_keys.begin() + firstKey;
    if (m_keys.end() - begin < 2)
        return false;
    std::sort(begin, m_keys.end(), [this](const Key &a, const Key &b) { return isBefore(a, b); });
    for (auto key = begin + 1; key != m_keys.end(); ++key) {
        if (!isBefore(*(key - 1), *key)) {
            // A copy: the bytes it is read from are reused by the next keys.
            const QByteArray repeated = keyText(*key);
            m_repeated = QByteArray(repeated.constData(), repeated.size());
            return true;
        }
    }
    return false;
}

// The key as the reader sees it, in UTF-8: escapes decoded, an escaped
// surrogate pair joined into its character.  A malformed escape is kept as
// it is (the reader refuses the message anyway).
QByteArray CJsonKeyCheck::decoded(const QByteArray &escaped)
{
    QString key;
    int plainFrom = 0;
    for (int i = 0; i < escaped.size(); ++i) {
        if (escaped.at(i) != '\\' || i + 1 >= escaped.size())
            continue;
        key += QString::fromUtf8(escaped.constData() + plainFrom, i - plainFrom);
        const char kind = escaped.at(++i);
        static const char kFrom[] = "\"\\/bfnrt";
        static const char kTo[] = "\"\\/\b\f\n\r\t";
        if (const char *known = kind ? std::strchr(kFrom, kind) : nullptr) {
            key += QLatin1Char(kTo[known - kFrom]);
        } else if (kind == 'u' && i + 4 < escaped.size()) {
            bool ok = false;
            const ushort unit = escaped.mid(i + 1, 4).toUShort(&ok, 16);
            if (!ok)
                return escaped;
            key += QChar(unit);
            i += 4;
        } else {
            return escaped;
        }
        plainFrom = i + 1;
    }
    key += QString::fromUtf8(escaped.constData() + plainFrom, escaped.size() - plainFrom);
    return key.toUtf8();
}

#include "CJsonKeyCheck.h"

#include <QHash>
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
    m_keys.push_back(Key{qHashBits(m_keyBytes.constData() + m_keyStart, size_t(size)), m_keyStart, size});
}

QByteArray CJsonKeyCheck::keyText(const Key &key) const
{
    return QByteArray::fromRawData(m_keyBytes.constData() + key.offset, key.size);
}

// Sorted by hash, equal keys lie side by side: an object of many keys costs
// a sort, not a comparison of every pair.
bool CJsonKeyCheck::findRepeat(int firstKey)
{
    const auto begin = m_keys.begin() + firstKey;
    if (m_keys.end() - begin < 2)
        return false;
    std::sort(begin, m_keys.end(), [](const Key &a, const Key &b) { return a.hash < b.hash; });
    for (auto run = begin; run != m_keys.end();) {
        auto next = run + 1;
        while (next != m_keys.end() && next->hash == run->hash)
            ++next;
        for (auto a = run; a != next; ++a) {
            for (auto b = a + 1; b != next; ++b) {
                if (keyText(*a) == keyText(*b)) {
                    m_repeated = QByteArray(keyText(*a));
                    return true;
                }
            }
        }
        run = next;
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

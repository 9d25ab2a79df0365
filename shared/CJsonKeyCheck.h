#pragma once

#include <QByteArray>
#include <QVector>

#include <vector>

// Finds a key that comes twice in one JSON object, as the framer walks the
// bytes of a message.  The system's JSON reader loses memory on such an
// object, and no peer needs one: a message that has one is never handed to
// it.  Keys are compared as the reader compares them, after their escapes
// are decoded ("\u0062" is "b").  The framer tells it where containers
// open and close, where strings begin and end, and the bytes of the strings
// that are keys; it keeps nothing beyond the message being read.
class CJsonKeyCheck
{
public:
    void reset();
    // An object ('{') or an array ('[') opens.
    void open(char bracket);
    // The innermost container closes; false when it was an object whose key
    // came twice (repeatedKey() names it).
    bool close();
    void comma();
    void stringBegins();
    // A byte of the string being read, its closing quote excluded; only a
    // key's bytes are kept.
    void stringByte(char c)
    {
        if (m_inKey)
            m_keyBytes.append(c);
    }
    void stringEnds();
    QByteArray repeatedKey() const { return m_repeated; }

private:
    struct Key
    {
        int offset;
        int size;
    };
    struct Level
    {
        bool object;
        bool expectKey;
        int firstKey;
        int firstKeyByte;
    };
    static QByteArray decoded(const QByteArray &escaped);
    QByteArray keyText(const Key &key) const;
    bool isBefore(const Key &a, const Key &b) const;
    bool findRepeat(int firstKey);

    QVector<Level> m_levels;
    std::vector<Key> m_keys;
    QByteArray m_keyBytes;
    QByteArray m_repeated;
    int m_keyStart = 0;
    bool m_inKey = false;
};

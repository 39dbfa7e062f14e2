#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

// The texts of one column of a data file's lines, cut on their GBK bytes: a field whose bytes
// are those of the field before it in the same column (a parallel count, a kind, the blanks of
// rows 2 to 6) shares that field's text instead of being decoded again.
class FieldText
{
public:
    // Puts the text of a field's bytes into target, which stays where it is while the column is
    // read: the next field of the same bytes shares its text from there. inLine: the field does
    // not end its line, so that the byte after it (a separator or a blank, both ASCII) is there
    // to be read; a field that ends in the first byte of a two-byte character then reads as the
    // whole line reads it, with a replacement character where a decoder at the end of its input
    // would drop the byte.
    void put(QString &target, QByteArrayView bytes, QStringDecoder &decoder, bool inLine = false)
    {
        if (m_last && bytes == m_bytes && inLine == m_inLine) {
            target = *m_last;
            return;
        }
        // GBK keeps ASCII as it is.
        if (isAscii(bytes)) {
            target = QString::fromLatin1(bytes);
        } else if (inLine && cutCharacter(bytes)) {
            target = decoder.decode(QByteArrayView(bytes.data(), bytes.size() + 1));
            target.chop(1);
        } else {
            target = decoder.decode(bytes);
        }
        m_bytes = bytes;
        m_inLine = inLine;
        m_last = &target;
    }

    // A field's text on its own, shared with none: ASCII is GBK's as it is.
    static QString text(QByteArrayView bytes, QStringDecoder &decoder)
    {
        return isAscii(bytes) ? QString::fromLatin1(bytes) : decoder.decode(bytes);
    }

private:
    static bool isAscii(QByteArrayView bytes)
    {
        bool ascii = true;
        for (const char c : bytes)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        return ascii;
    }

    // True when the bytes end in the first byte of a two-byte character.
    static bool cutCharacter(QByteArrayView bytes)
    {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto lead = static_cast<unsigned char>(bytes.at(i));
            if (lead < 0x81 || lead > 0xfe)
                continue;
            if (i + 1 == bytes.size())
                return true;
            const auto trail = static_cast<unsigned char>(bytes.at(i + 1));
            if (trail >= 0x40 && trail <= 0xfe && trail != 0x7f)
                ++i;
        }
        return false;
    }

    QByteArrayView m_bytes;
    const QString *m_last = nullptr;
    bool m_inLine = false;
};

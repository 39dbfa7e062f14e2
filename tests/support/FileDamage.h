#pragma once

#include <QByteArray>
#include <QRandomGenerator>

#include <iterator>

// Damaged copies of a file for the tests and the fuzz replays that feed them to the readers.
namespace FileDamage {

// Small damage of the kinds a broken disk, an editor or a half-copied file leaves: bytes
// dropped, changed, repeated or cut off, and pieces of the file formats put in.
inline QByteArray mutate(QByteArray bytes, QRandomGenerator &random)
{
    static const QByteArray pieces[] = {",",
                                        ":",
                                        "\r\n",
                                        "\n",
                                        "\r",
                                        " ",
                                        "0",
                                        "9",
                                        "-1",
                                        "00007",
                                        "1e9",
                                        "7.5",
                                        "\xc4\xbf",
                                        "\xca\xfd",
                                        "\x81",
                                        "[",
                                        "]",
                                        QByteArray("\0", 1),
                                        "\xff\xff",
                                        "4294967297",
                                        "\r\n[\xca\xfd\xbe\xdd]\r\n",
                                        "\r\n[\xbd\xe1\xca\xf8]\r\n"};
    const int steps = 1 + int(random.bounded(4));
    for (int s = 0; s < steps; ++s) {
        const qsizetype at = bytes.isEmpty() ? 0 : qsizetype(random.bounded(quint32(bytes.size())));
        switch (random.bounded(6)) {
        case 0:
            bytes.remove(at, 1 + qsizetype(random.bounded(8)));
            break;
        case 1:
            bytes.insert(at, pieces[random.bounded(int(std::size(pieces)))]);
            break;
        case 2:
            if (!bytes.isEmpty())
                bytes[at] = char(random.bounded(256));
            break;
        case 3:
            if (!bytes.isEmpty()) {
                const qsizetype from = qsizetype(random.bounded(quint32(bytes.size())));
                bytes.insert(at, bytes.mid(from, 1 + qsizetype(random.bounded(80))));
            }
            break;
        case 4:
            if (bytes.size() > 1)
                bytes[at] = bytes.at(qsizetype(random.bounded(quint32(bytes.size()))));
            break;
        default:
            if (random.bounded(4) == 0)
                bytes.truncate(at);
            break;
        }
    }
    return bytes;
}

} // namespace FileDamage

/*
 * Copies a mapped file's bytes to a target through AtomicFile's streamed write, a megabyte at a
 * time, and asks changed only after the last piece is put, so a write over the source during the
 * copy stops the replacement.
 */
#include "CheckedCopy.h"

#include "AtomicFile.h"

#include <algorithm>

namespace CheckedCopy {

bool write(const QString &target, QByteArrayView bytes, const Changed &changed, QString *error,
           bool *replaced, const AtomicFile::BeforeReplace &beforeReplace)
{
    QString why;
    const bool written = AtomicFile::writeStreamed(
            target,
            [&](const AtomicFile::Put &put) {
                // A megabyte at a time from the mapping, which is never copied whole.
                constexpr qsizetype Piece = qsizetype(1) << 20;
                for (qsizetype at = 0; at < bytes.size(); at += Piece) {
                    if (!put(bytes.sliced(at, std::min(Piece, bytes.size() - at))))
                        return false;
                }
                why = changed();
                return why.isEmpty();
            },
            error, replaced, beforeReplace);
    // When changed refused, its reason replaces whatever error text AtomicFile left.
    if (!written && !why.isEmpty() && error)
        *error = why;
    return written;
}

} // namespace CheckedCopy

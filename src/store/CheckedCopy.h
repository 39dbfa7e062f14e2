#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

// Puts the bytes of a file the program reads mapped in another file's place, atomically: the new
// file takes its name only when the file read was not written over while its bytes were copied.
namespace CheckedCopy {

// Why the file read can no longer be trusted; empty while it can.
using Changed = std::function<QString()>;

// Replaces target with bytes, a view of the file read, and asks changed after the last byte was
// copied. False (and why) when the write fails or the file read changed; target is then as it
// was.
bool write(const QString &target, QByteArrayView bytes, const Changed &changed,
           QString *error = nullptr);

} // namespace CheckedCopy

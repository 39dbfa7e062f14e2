#pragma once

#include "AtomicFile.h"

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
// was, except when only the flush of the folder after the rename failed, which replaced (when
// given) reports as true, as AtomicFile::write does; beforeReplace runs as it runs there.
bool write(const QString &target, QByteArrayView bytes, const Changed &changed,
           QString *error = nullptr, bool *replaced = nullptr,
           const AtomicFile::BeforeReplace &beforeReplace = {});

} // namespace CheckedCopy

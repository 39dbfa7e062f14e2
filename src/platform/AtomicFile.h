#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

// Writes that replace a file whole: the new content goes to a file beside the old one named
// "<name>.writing-<8 hex digits>", is flushed to the disk, and only then takes the old file's
// name; the folder is flushed after that so the new name survives a power cut. A failed write
// leaves the old file as it was and removes its new file. What differs between Linux and Windows
// is in AtomicFilePlatform.h, one source file per platform.
//
// Not QSaveFile: its commit goes on to the rename when the flush to the disk fails, so a write
// the disk never took can replace a good file; and its temporary names (the file's name and a
// random ending) look like files of the operator's own, where "<name>.writing-<8 hex digits>"
// is recognised and cleared away after a killed write.
class AtomicFile
{
public:
    // The steps of a write, in order.
    enum class Step { Open, Write, Sync, Rename, FolderSync };
    // Asked before each step of every write with the file it replaces; an error number other than
    // 0 makes the step fail with that error. A failed Write step has written half of its bytes.
    using Fault = std::function<int(Step step, const QString &target)>;

    // Run once a write's new file is whole on the disk beside the file it replaces, before it takes
    // that file's name: the place for a step that must come before the old content goes but only
    // once the new one is safe (the snapshot of the file replaced). False, and why in error, stops
    // the write: the new file is removed and the old one stays as it was.
    using BeforeReplace = std::function<bool(QString *error)>;

    // Creates or replaces path with bytes. On failure returns false and says why in error. Only a
    // failed flush of the folder, which comes after the rename, leaves the new content in place; it
    // is reported as a failure all the same, and replaced (when given) tells the two apart: it is
    // set to true whenever the new content has taken the file's name.
    static bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                      bool *replaced = nullptr, const BeforeReplace &beforeReplace = {});
    // Receives the next piece of a streamed write; false when the write failed.
    using Put = std::function<bool(QByteArrayView bytes)>;
    // Creates or replaces path the same way with the bytes that produce hands to put, piece by
    // piece, so that a large file need never be whole in memory. produce returns false when put
    // did; each piece is a Write step.
    static bool writeStreamed(const QString &path,
                              const std::function<bool(const Put &put)> &produce,
                              QString *error = nullptr, bool *replaced = nullptr,
                              const BeforeReplace &beforeReplace = {});
    // Copies source over target the same way; a cut-off copy never takes the target's name.
    static bool copy(const QString &source, const QString &target, QString *error = nullptr,
                     bool *replaced = nullptr);
    // Replaces target the same way by a second name (a hard link) of the file open as descriptor,
    // so that no byte is written: the file that a rewrite later replaces by a rename keeps its
    // bytes under that name. The steps are those of a write, the link being its Write step.
    // Where the file system gives no second name (another file system, no hard links, Windows, a
    // descriptor of -1), bytes, which must be that file's content, are written instead.
    static bool writeLinked(const QString &target, int descriptor, QByteArrayView bytes,
                            QString *error = nullptr, bool *replaced = nullptr);
    // Makes target a second name of source's file the same way, or a copy of it where the file
    // system gives no second name.
    static bool linkOrCopy(const QString &source, const QString &target, QString *error = nullptr,
                           bool *replaced = nullptr);
    // Reads a whole file; false (and why) when it cannot be read.
    static bool read(const QString &path, QByteArray *bytes, QString *error = nullptr);
    // Makes a folder and its parents; true when it exists afterwards.
    static bool makeFolder(const QString &path, QString *error = nullptr);

    // True for the name of a new file that a write killed before its rename left behind.
    static bool isLeftover(const QString &fileName);
    // Removes the leftovers of killed writes in a folder (not below it); returns the paths of
    // those removed. Only call it when no write of the program can be under way there.
    static QStringList removeLeftovers(const QString &folder);

    // A file as it was before a write replaced it, kept under a second name (a hard link named
    // "<name>.writing-<8 hex digits>", so that a killed program leaves nothing that lasts) until
    // it is put back or let go: a step made before another write, undone when that write fails.
    // Where the file system gives no second name nothing is kept and nothing can be put back.
    class Kept
    {
    public:
        Kept() = default;
        ~Kept();
        Kept(const Kept &) = delete;
        Kept &operator=(const Kept &) = delete;

        // Keeps the file at path as it is now, or that there is none. False when it cannot.
        bool keep(const QString &path);
        // Puts the kept file back at its path, or removes the file there when there was none.
        // False (and why) when it cannot; the kept name is gone either way.
        bool putBack(QString *error = nullptr);
        // Removes the kept name; the file at the path stays as it is.
        void letGo();

    private:
        QString m_path;
        QString m_kept;        // the second name, while there is one
        bool m_absent = false; // there was no file at the path
    };

    // Installs the fault function for the steps of every later write; an empty one removes it.
    // The seam through which tests make a write fail where the disk would.
    static void setFault(Fault fault);
};

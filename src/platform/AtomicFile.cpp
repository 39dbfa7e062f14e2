#include "AtomicFile.h"

#include "AtomicFilePlatform.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

namespace {

namespace Os = AtomicFilePlatform;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

AtomicFile::Fault &installedFault()
{
    static AtomicFile::Fault fault;
    return fault;
}

// The error number a step is made to fail with, 0 when it runs.
int injected(AtomicFile::Step step, const QString &target)
{
    const AtomicFile::Fault &fault = installedFault();
    return fault ? fault(step, target) : 0;
}

const QLatin1StringView LeftoverMark(".writing-");
constexpr qsizetype LeftoverDigits = 8;
// The longest file name the file systems take: 255 bytes on Linux, 255 UTF-16 units on Windows.
constexpr qsizetype NameLimit = 255;

// A new file's name beside fileName; a long name is cut so the whole stays within the limit.
QString newFileName(const QString &fileName)
{
    const QString suffix =
            LeftoverMark + QString::number(QRandomGenerator::global()->generate(), 16)
                                   .rightJustified(LeftoverDigits, QLatin1Char('0'));
    QString stem = fileName;
    while (!stem.isEmpty() && Os::nameLength(stem + suffix) > NameLimit)
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    return stem + suffix;
}

// The file a write replaces: a symbolic link is followed so the link stays a link.
QString resolvedTarget(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// The new file of one write, beside the file it replaces; removed again unless it takes that
// file's name.
class NewFile
{
public:
    explicit NewFile(const QString &target)
        : m_given(target)
        , m_target(resolvedTarget(target))
    {}
    ~NewFile() { discard(); }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    bool open(QString *error)
    {
        if (!openStep(error))
            return false;
        const QFileInfo existing(m_target);
        const QString folder = existing.absolutePath();
        for (int attempt = 0; attempt < 64 && m_handle == Os::NoHandle; ++attempt) {
            const QString path = folder + QLatin1Char('/') + newFileName(existing.fileName());
            QString why;
            switch (Os::createNew(path, m_target, &m_handle, &why)) {
            case Os::Created::Yes:
                m_path = path;
                break;
            case Os::Created::NameTaken:
                break;
            case Os::Created::Failed:
                return failBecause(why, error);
            }
        }
        if (m_handle == Os::NoHandle)
            return fail(EEXIST, error);
        return true;
    }

    // In place of open and write: the new file is a second name (a hard link) of the file open as
    // descriptor, made as the Write step. False with unsupported set, and nothing made, where the
    // file system gives no second name.
    bool link(int descriptor, QString *error, bool *unsupported)
    {
        *unsupported = false;
        if (!openStep(error))
            return false;
        if (const int fault = injected(AtomicFile::Step::Write, m_given))
            return fail(fault, error);
        const QFileInfo existing(m_target);
        const QString folder = existing.absolutePath();
        for (int attempt = 0; attempt < 64; ++attempt) {
            const QString path = folder + QLatin1Char('/') + newFileName(existing.fileName());
            const Os::Linked linked = Os::link(descriptor, path);
            if (linked == Os::Linked::Yes) {
                m_path = path;
                return true;
            }
            if (linked != Os::Linked::NameTaken)
                break;
        }
        *unsupported = true;
        return false;
    }

    bool write(const char *data, qint64 size, QString *error)
    {
        if (const int fault = injected(AtomicFile::Step::Write, m_given)) {
            // As a disk that fills up half way. What it writes is discarded with the file.
            (void)Os::writeAll(m_handle, data, size / 2, nullptr);
            return fail(fault, error);
        }
        QString why;
        if (!Os::writeAll(m_handle, data, size, &why))
            return failBecause(why, error);
        m_written += size;
        // The disk starts on what is written while the rest is still being made, so that the
        // flush at the end waits for little.
        constexpr qint64 Ahead = qint64(1) << 20;
        if (m_written - m_started >= Ahead) {
            Os::startWriting(m_handle, m_started, m_written - m_started);
            m_started = m_written;
        }
        return true;
    }

    // True once the new file has taken the old file's name.
    bool replaced() const { return m_replaced; }

    // Flushes the new file to the disk, runs beforeReplace, gives the new file the old file's name
    // and flushes the folder.
    bool commit(QString *error, const AtomicFile::BeforeReplace &beforeReplace = {})
    {
        // A second name of a file has no bytes of its own to flush: they are the file's, flushed
        // when it was written.
        if (const int fault = injected(AtomicFile::Step::Sync, m_given))
            return fail(fault, error);
        QString why;
        if (m_handle != Os::NoHandle && !Os::flush(m_handle, &why))
            return failBecause(why, error);
        const Os::Handle handle = m_handle;
        m_handle = Os::NoHandle;
        if (handle != Os::NoHandle && !Os::close(handle, &why))
            return failBecause(why, error);
        if (beforeReplace && !beforeReplace(&why)) {
            // Its words stand as they are: they are about another file than this one.
            setError(error, why);
            discard();
            return false;
        }
        if (const int fault = injected(AtomicFile::Step::Rename, m_given))
            return fail(fault, error);
        if (!Os::renameOver(m_path, m_target, &why))
            return failBecause(why, error);
        m_path.clear();
        m_replaced = true;
        if (const int fault = injected(AtomicFile::Step::FolderSync, m_given))
            why = Os::errorText(fault);
        else if (Os::flushFolder(QFileInfo(m_target).absolutePath(), &why))
            return true;
        setError(error,
                 QStringLiteral("文件 %1 已写入，但无法确认它已存入磁盘：%2").arg(m_given, why));
        return false;
    }

    // Fails with an error number of the C library.
    bool fail(int number, QString *error) { return failBecause(Os::errorText(number), error); }

private:
    // The checks of the file replaced and the Open step's fault.
    bool openStep(QString *error)
    {
        const QFileInfo existing(m_target);
        if (existing.isDir())
            return fail(EISDIR, error);
        // A file the operator made read-only is not replaced behind its back.
        if (existing.exists() && !existing.isWritable())
            return fail(EACCES, error);
        if (const int fault = injected(AtomicFile::Step::Open, m_given))
            return fail(fault, error);
        return true;
    }

    bool failBecause(const QString &why, QString *error)
    {
        setError(error, QStringLiteral("无法写入文件 %1：%2").arg(m_given, why));
        discard();
        return false;
    }

    void discard()
    {
        // The file is thrown away: a write its closing reports lost matters no more.
        if (m_handle != Os::NoHandle)
            (void)Os::close(m_handle, nullptr);
        m_handle = Os::NoHandle;
        if (!m_path.isEmpty())
            Os::remove(m_path);
        m_path.clear();
    }

    QString m_given;  // the path as the caller named it, for messages and the fault function
    QString m_target; // the file that is replaced
    QString m_path;   // the new file while it has a name of its own
    bool m_replaced = false;
    Os::Handle m_handle = Os::NoHandle;
    qint64 m_written = 0; // bytes written to the new file
    qint64 m_started = 0; // of them, those the disk was asked to start on
};

// Says whether the new content took the file's name, when the caller asked.
bool tellReplaced(const NewFile &file, bool written, bool *replaced)
{
    if (replaced)
        *replaced = file.replaced();
    return written;
}

} // namespace

bool AtomicFile::write(const QString &path, const QByteArray &bytes, QString *error, bool *replaced,
                       const BeforeReplace &beforeReplace)
{
    NewFile file(path);
    const bool written = file.open(error) && file.write(bytes.constData(), bytes.size(), error) &&
                         file.commit(error, beforeReplace);
    return tellReplaced(file, written, replaced);
}

bool AtomicFile::writeStreamed(const QString &path,
                               const std::function<bool(const Put &put)> &produce, QString *error,
                               bool *replaced, const BeforeReplace &beforeReplace)
{
    if (replaced)
        *replaced = false;
    NewFile file(path);
    if (!file.open(error))
        return false;
    bool failed = false;
    bool wrote = false;
    const Put put = [&](QByteArrayView bytes) {
        if (failed)
            return false;
        wrote = true;
        failed = !file.write(bytes.data(), bytes.size(), error);
        return !failed;
    };
    const bool produced = produce(put);
    if (failed)
        return false;
    if (!produced)
        return file.fail(ECANCELED, error);
    // A file of no bytes takes its write step all the same, as write takes it.
    if (!wrote && !file.write(nullptr, 0, error))
        return false;
    return tellReplaced(file, file.commit(error, beforeReplace), replaced);
}

namespace {

// Copies the file open as in, named source, over target.
bool copyFrom(QFile &in, const QString &source, const QString &target, QString *error,
              bool *replaced)
{
    NewFile out(target);
    if (!out.open(error))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            setError(error, RegularFile::readProblem(source, in.errorString()));
            return false;
        }
        if (n == 0)
            break;
        if (!out.write(buffer, n, error))
            return false;
    }
    return tellReplaced(out, out.commit(error), replaced);
}

} // namespace

bool AtomicFile::copy(const QString &source, const QString &target, QString *error, bool *replaced)
{
    if (replaced)
        *replaced = false;
    QFile in;
    return RegularFile::openForRead(in, source, QIODevice::ReadOnly, error) &&
           copyFrom(in, source, target, error, replaced);
}

bool AtomicFile::writeLinked(const QString &target, int descriptor, QByteArrayView bytes,
                             QString *error, bool *replaced)
{
    if (replaced)
        *replaced = false;
    if (descriptor >= 0 && Os::linksOpenFiles()) {
        NewFile file(target);
        bool unsupported = false;
        if (file.link(descriptor, error, &unsupported))
            return tellReplaced(file, file.commit(error), replaced);
        if (!unsupported)
            return false;
    }
    NewFile file(target);
    const bool written =
            file.open(error) && file.write(bytes.data(), bytes.size(), error) && file.commit(error);
    return tellReplaced(file, written, replaced);
}

bool AtomicFile::linkOrCopy(const QString &source, const QString &target, QString *error,
                            bool *replaced)
{
    if (replaced)
        *replaced = false;
    QFile in;
    if (!RegularFile::openForRead(in, source, QIODevice::ReadOnly, error))
        return false;
    if (Os::linksOpenFiles()) {
        NewFile file(target);
        bool unsupported = false;
        if (file.link(in.handle(), error, &unsupported))
            return tellReplaced(file, file.commit(error), replaced);
        if (!unsupported)
            return false;
    }
    return copyFrom(in, source, target, error, replaced);
}

bool AtomicFile::read(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file;
    if (!RegularFile::openForRead(file, path, QIODevice::ReadOnly, error))
        return false;
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, RegularFile::readProblem(path, file.errorString()));
        return false;
    }
    return true;
}

bool AtomicFile::makeFolder(const QString &path, QString *error)
{
    if (QFileInfo(path).isDir())
        return true;
    if (QDir().mkpath(path) && QFileInfo(path).isDir())
        return true;
    setError(error, QStringLiteral("无法创建文件夹 %1").arg(path));
    return false;
}

bool AtomicFile::isLeftover(const QString &fileName)
{
    const qsizetype mark = fileName.size() - LeftoverDigits - LeftoverMark.size();
    if (mark < 1 || !QStringView(fileName).sliced(mark).startsWith(LeftoverMark))
        return false;
    for (const QChar c : QStringView(fileName).last(LeftoverDigits)) {
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'f'))
            return false;
    }
    return true;
}

QStringList AtomicFile::removeLeftovers(const QString &folder)
{
    QStringList removed;
    // Only plain files: a link or a folder of that name is never one of ours.
    const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (isLeftover(entry.fileName()) && QFile::remove(entry.filePath()))
            removed << entry.filePath();
    }
    return removed;
}

AtomicFile::Kept::~Kept()
{
    letGo();
}

bool AtomicFile::Kept::keep(const QString &path)
{
    letGo();
    const QString target = resolvedTarget(path);
    if (!QFileInfo::exists(target)) {
        m_path = target;
        m_absent = true;
        return true;
    }
    // Named even when nothing can be kept, so that putBack says so.
    m_path = target;
    QFile file;
    if (!Os::linksOpenFiles() || !RegularFile::openForRead(file, target, QIODevice::ReadOnly))
        return false;
    const QFileInfo existing(target);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString name =
                existing.absolutePath() + QLatin1Char('/') + newFileName(existing.fileName());
        const Os::Linked linked = Os::link(file.handle(), name);
        if (linked == Os::Linked::Yes) {
            m_kept = name;
            return true;
        }
        if (linked != Os::Linked::NameTaken)
            break;
    }
    return false;
}

bool AtomicFile::Kept::putBack(QString *error)
{
    QString why;
    bool done = true;
    if (m_absent) {
        if (QFileInfo::exists(m_path) && !QFile::remove(m_path)) {
            why = QStringLiteral("无法删除文件 %1").arg(m_path);
            done = false;
        }
    } else if (!m_kept.isEmpty()) {
        done = Os::renameOver(m_kept, m_path, &why) &&
               Os::flushFolder(QFileInfo(m_path).absolutePath(), &why);
        if (!done)
            why = QStringLiteral("无法恢复文件 %1：%2").arg(m_path, why);
    } else if (!m_path.isEmpty()) {
        why = QStringLiteral("无法恢复文件 %1").arg(m_path);
        done = false;
    }
    if (!done)
        setError(error, why);
    letGo();
    return done;
}

void AtomicFile::Kept::letGo()
{
    if (!m_kept.isEmpty())
        Os::remove(m_kept);
    m_kept.clear();
    m_path.clear();
    m_absent = false;
}

void AtomicFile::setFault(Fault fault)
{
    installedFault() = std::move(fault);
}

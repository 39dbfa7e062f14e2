#include "FileListColumns.h"

#include <QFileSystemModel>
#include <QLocale>

QVariant FileListColumns::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (!files || role != Qt::DisplayRole || index.column() == NameColumn)
        return QIdentityProxyModel::data(index, role);
    const QFileInfo info = files->fileInfo(mapToSource(index));
    switch (index.column()) {
    case SizeColumn:
        return info.isDir() ? QString() : QLocale().formattedDataSize(info.size());
    case KindColumn:
        // A file's kind is the description of its content type, in the default locale's language.
        if (info.isDir())
            return QString::fromUtf8("文件夹");
        return QIdentityProxyModel::data(index, role);
    case DateColumn:
        return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

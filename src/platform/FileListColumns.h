#pragma once

#include <QIdentityProxyModel>

// The file list of the program's file dialogs in the windows' language. Qt's own list names a
// folder's kind with a text its Chinese translation lacks and writes sizes and dates in the
// system's locale, English on most workstations and cut short in the narrow date column; this
// one names folders in Chinese and writes sizes and dates in the default locale.
class FileListColumns : public QIdentityProxyModel
{
    Q_OBJECT
public:
    // The columns of the list, as the file dialog's file system model has them.
    enum Column { NameColumn, SizeColumn, KindColumn, DateColumn };

    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

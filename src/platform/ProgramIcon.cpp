#include "ProgramIcon.h"

#include <QList>

// The resources live in a static library: register them before the first use.
static void registerIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace ProgramIcon {

QIcon icon()
{
    static const QIcon shipped = [] {
        registerIcons();
        QIcon icon;
        for (const int size : {16, 32, 48, 256})
            icon.addFile(QStringLiteral(":/icons/balance-%1.png").arg(size), QSize(size, size));
        return icon;
    }();
    return shipped;
}

} // namespace ProgramIcon

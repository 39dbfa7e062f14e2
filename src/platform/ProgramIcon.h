#pragma once

#include <QIcon>

// The program's own window icon, an electronic balance with soil on its pan, in the sizes that
// resources/icons.qrc ships (16, 32, 48 and 256 pixels).
namespace ProgramIcon {

QIcon icon();

} // namespace ProgramIcon

#pragma once

// The windows speak Chinese: Qt's own texts (standard buttons, the file dialogs) come from Qt's
// zh_CN translation, and what the windows show of numbers and dates follows the Chinese locale.
// Files never take a number or a date from the locale: every writer names its format.
namespace WindowLanguage {

// Loads Qt's Chinese texts from Qt's translations folder and makes Chinese the default locale.
// False when the translation is not installed: Qt's texts then stay English.
bool install();

} // namespace WindowLanguage

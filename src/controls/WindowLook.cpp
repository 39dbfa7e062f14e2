/*
 * Gives the program's windows one look: twips turned into pixels, a Song font resolved to an
 * installed face, forms and command buttons dressed with fixed colours, font and icon, and a
 * disabled palette that keeps locked fields readable. songFamily installs the font substitutes
 * before it looks for faces, and caches its answer, so a face installed later is not seen.
 */
#include "WindowLook.h"

#include "Command.h"
#include "ProgramIcon.h"

#include <QFontDatabase>
#include <QStringList>
#include <QWidget>

namespace WindowLook {

namespace {
// "AR PL SungtiL GB" has the line height of the Windows Song face; Noto CJK when it is missing.
const QStringList &songFaces()
{
    static const QStringList faces = {QStringLiteral("AR PL SungtiL GB"),
                                      QStringLiteral("Noto Serif CJK SC"),
                                      QStringLiteral("Noto Sans CJK SC")};
    return faces;
}
} // namespace

int twips(int value)
{
    // Rounds to the nearest pixel for non-negative values: 22 twips give (22+7)/15 = 1, 23 give
    // 30/15 = 2.
    return (value + TwipsPerPixel / 2) / TwipsPerPixel;
}

QRect twipsRect(int x, int y, int width, int height)
{
    return QRect(twips(x), twips(y), twips(width), twips(height));
}

void installFontSubstitutes()
{
    static bool installed = false;
    // Later calls return at once, so the substitutions are inserted once per process.
    if (installed)
        return;
    installed = true;
    QFont::insertSubstitutions(QString::fromUtf8("宋体"), songFaces());
    QFont::insertSubstitutions(QStringLiteral("SimSun"), songFaces());
}

QString songFamily()
{
    // The lambda runs only on the first call; the first listed face that is installed wins. When
    // none is, "宋体" itself is kept and the substitutions inserted just before decide the face at
    // draw time.
    static const QString family = [] {
        installFontSubstitutes();
        const QStringList installed = QFontDatabase::families();
        for (const QString &face : songFaces()) {
            if (installed.contains(face))
                return face;
        }
        return QString::fromUtf8("宋体");
    }();
    return family;
}

QFont songFont(double points)
{
    QFont font(songFamily());
    font.setPointSizeF(points);
    return font;
}

void dressForm(QWidget *form, double points)
{
    // Starts from the widget's own palette so only the Window role changes; without
    // setAutoFillBackground that colour would not be painted behind the form.
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, formBackground());
    form->setPalette(palette);
    form->setAutoFillBackground(true);
    form->setFont(songFont(points));
    form->setWindowIcon(ProgramIcon::icon());
}

Command *command(QWidget *parent, const QString &objectName, const QString &caption)
{
    auto *button = new Command(parent);
    button->setObjectName(objectName);
    button->setButtonLook(Command::WindowLook);
    button->setFont(songFont(10.5));
    button->setCaption(caption);
    return button;
}

QColor formBackground()
{
    return QColor(192, 255, 255);
}

QColor titleColour()
{
    return QColor(192, 64, 0);
}

QColor segmentColour()
{
    return QColor(0, 192, 0);
}

QColor lockedText()
{
    return QColor(16, 16, 16);
}

QColor lockedBackground()
{
    return QColor(204, 204, 204);
}

void readableWhenLocked(QWidget *field)
{
    // The styles draw disabled text in a pale grey close to a light background; a list draws on
    // its button colour, a text on its base colour.
    QPalette palette = field->palette();
    // Only the Disabled group is changed, so an enabled field keeps its usual colours.
    for (const QPalette::ColorRole role :
         {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, lockedText());
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        palette.setColor(QPalette::Disabled, role, lockedBackground());
    field->setPalette(palette);
}

} // namespace WindowLook

/*
 * A push button that moves between the states Normal, Pressed, Disabled, Hot and Focused as mouse,
 * keyboard, focus and enabled changes arrive. Every state change goes through paintLook(), which
 * records the cell to paint and whether the focus rectangle shows. paintEvent() then builds the
 * face from that cell, adds the focus rectangle, the icon and the caption. placeCaption() and
 * placeIcon() recompute the positions after any size, font, caption or icon change. A press shifts
 * both positions by one pixel, and a release places them again from scratch. Leaving the button is
 * detected by polling the pointer on a timer, and the stored property set can be read and written
 * back with defaults left out.
 */
#include "Command.h"

#include "ButtonLooks.h"
#include "FocusRect.h"
#include "NinePiece.h"
#include "PointerPosition.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

const QString Command::DefaultCaption = QStringLiteral("XpButton");

namespace {

// While the face is Hot, hoverTick polls the pointer every 50 ms.
constexpr int HoverInterval = 50;
// A caption or icon held down moves this far right and down.
constexpr int PressShift = 1;
// What the icon measures without a picture.
constexpr int EmptyIconSize = 17;

// For example, Shift+Ctrl gives 1|2 = 3.
int shiftBits(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

int buttonBits(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// std::floor rounds a negative odd difference down. A caption 5 pixels wider than the button gives
// -3, where integer division would give -2.
int half(int length)
{
    return int(std::floor(length / 2.0));
}

} // namespace

Command::Command(QWidget *parent)
    : QWidget(parent)
    , m_caption(DefaultCaption)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // m_enabled is a copy of the widget's enabled state, and changeEvent keeps it in step.
    m_enabled = isEnabled();
    m_hoverTimer.setInterval(HoverInterval);
    connect(&m_hoverTimer, &QTimer::timeout, this, &Command::hoverTick);
    refreshLook();
}

void Command::setFontColor(const QColor &color)
{
    m_fontColor = color;
    update();
}

void Command::setCaption(const QString &caption)
{
    m_caption = caption;
    refreshLook();
}

void Command::setButtonLook(int look)
{
    m_buttonLook = look;
    refreshLook();
}

void Command::setIconAlign(int align)
{
    // A non-zero alignment places the caption and icon again but leaves m_showsIcon as it is;
    // setIcon or refreshLook turns the icon on.
    if (align != NoIcon) {
        m_iconAlign = align;
        placeCaption();
        placeIcon();
    } else {
        m_showsIcon = false;
        m_iconAlign = NoIcon;
        placeCaption();
    }
    update();
}

void Command::setIcon(const QPixmap &icon)
{
    // The icon is cleared first, so an empty pixmap removes it but keeps the alignment.
    m_icon = QPixmap();
    if (icon.isNull()) {
        update();
        return;
    }
    m_icon = icon;
    // A picture with no alignment goes to the left, so it is visible.
    if (m_iconAlign == NoIcon)
        m_iconAlign = IconLeft;
    m_showsIcon = true;
    placeCaption();
    placeIcon();
    update();
}

QRect Command::captionRect() const
{
    return QRect(m_captionPos, captionSize());
}

QRect Command::iconRect() const
{
    return QRect(m_iconPos, iconSize());
}

QSize Command::sizeHint() const
{
    return QSize(73, 25);
}

// Runs after changes to size, caption, look or enabled state. It drops any Hot or Focused face
// back to Normal, and when disabled it hides the icon and places only the caption.
void Command::refreshLook()
{
    if (m_enabled) {
        m_buttonState = Normal;
        paintLook(Normal);
        m_captionEnabled = true;
        m_showsIcon = m_iconAlign != NoIcon;
        placeCaption();
        placeIcon();
    } else {
        m_buttonState = Disabled;
        paintLook(Disabled);
        m_captionEnabled = false;
        m_showsIcon = false;
        placeCaption();
    }
}

void Command::paintLook(State state)
{
    m_paintedState = state;
    // The focus rectangle shows while the button is held down, or while it has the focus and is
    // Hot or Focused. Callers set m_isPressed and m_buttonState before calling, because they are
    // read here.
    m_showsFocusRect = (m_isPressed && m_buttonState == Pressed) ||
                       (m_hasFocus && (m_buttonState == Hot || m_buttonState == Focused));
    update();
}

QSize Command::captionSize() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_caption), metrics.height());
}

QSize Command::iconSize() const
{
    if (m_icon.isNull())
        return QSize(EmptyIconSize, EmptyIconSize);
    // A high-DPI pixmap is measured in logical pixels, the units the positions use.
    return m_icon.deviceIndependentSize().toSize();
}

void Command::placeCaption()
{
    const QSize size = captionSize();
    // A disabled button hides its icon and centres its caption, but keeps the alignment for when
    // it is enabled again.
    const int align = (!m_enabled && !m_showsIcon) ? NoIcon : m_iconAlign;
    if (align == NoIcon)
        m_captionPos.setX(half(width() - size.width()));
    else if (align == IconLeft)
        m_captionPos.setX(iconSize().width() + 7);
    else if (align == IconRight)
        m_captionPos.setX(5);
    m_captionPos.setY(half(height() - size.height()));
    update();
}

void Command::placeIcon()
{
    const QSize size = iconSize();
    // Any alignment other than IconLeft puts the icon at the right; for width 73 and a 17-pixel
    // icon, x = 51.
    m_iconPos.setX(m_iconAlign == IconLeft ? 5 : width() - size.width() - 5);
    m_iconPos.setY(half(height() - size.height()));
    update();
}

void Command::paintEvent(QPaintEvent *)
{
    QImage face = NinePiece::paint(ButtonLooks::cell(m_buttonLook, m_paintedState), size());
    if (m_showsFocusRect)
        FocusRect::draw(face, 2, 2, width() - 2, height() - 2);
    QPainter painter(this);
    painter.drawImage(0, 0, face);
    if (m_showsIcon && !m_icon.isNull())
        painter.drawPixmap(m_iconPos, m_icon);
    if (!m_caption.isEmpty()) {
        painter.setFont(font());
        painter.setPen(m_captionEnabled
                               ? m_fontColor
                               : palette().color(QPalette::Disabled, QPalette::WindowText));
        // The rectangle is exactly the text's size, so the position placeCaption chose decides
        // where the text lands.
        painter.drawText(captionRect(), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
    }
}

void Command::resizeEvent(QResizeEvent *)
{
    refreshLook();
}

void Command::changeEvent(QEvent *event)
{
    // Comparing with m_enabled makes only a real change react. letGo() runs before refreshLook()
    // so the press shift is undone before the disabled layout.
    if (event->type() == QEvent::EnabledChange && m_enabled != isEnabled()) {
        m_enabled = isEnabled();
        // A disabled button receives no release, so one held down now would stay held.
        if (!m_enabled)
            letGo();
        refreshLook();
    } else if (event->type() == QEvent::FontChange) {
        // Only the caption depends on the font, so the icon is left in place.
        placeCaption();
    }
    QWidget::changeEvent(event);
}

void Command::mouseMoveEvent(QMouseEvent *event)
{
    // Returning while Hot means MouseMove is raised only on the move that makes the face Hot, and
    // never while the button is held.
    if (!m_enabled || m_buttonState == Hot || m_isPressed)
        return;
    m_buttonState = Hot;
    paintLook(Hot);
    // Leaving is found by hoverTick, not by a move event, so polling starts here.
    m_hoverTimer.start();
    const QPointF at = event->position();
    Q_EMIT MouseMove(buttonBits(event->buttons()), shiftBits(event->modifiers()), float(at.x()),
                     float(at.y()));
}

void Command::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_clickArmed = true;
    const QPointF at = event->position();
    // Button 1 is passed whatever the modifiers; mouseDownRow ignores any other number.
    mouseDownRow(1, shiftBits(event->modifiers()), float(at.x()), float(at.y()));
}

void Command::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    // A release of any button runs mouseUpRow and places the caption again, even when no press was
    // made.
    mouseUpRow(buttonBits(event->button()), shiftBits(event->modifiers()), float(at.x()),
               float(at.y()));
    if (event->button() == Qt::LeftButton && m_clickArmed) {
        m_clickArmed = false;
        // Click needs a left press on this button and a release inside it; dragging off before
        // releasing cancels the click.
        if (rect().contains(at.toPoint()))
            Q_EMIT Click();
    }
}

void Command::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    // Qt follows this with a release, but the double click does not arm a click, so that release
    // raises MouseUp without a second Click.
    Q_EMIT DblClick();
    mouseDownRow(1, 0, 0, 0);
}

void Command::mouseDownRow(int button, int shift, float x, float y)
{
    // The m_isPressed guard stops a key press and a mouse press from shifting the caption twice.
    if (!m_enabled || button != 1 || m_isPressed)
        return;
    m_captionPos += QPoint(PressShift, PressShift);
    m_iconPos += QPoint(PressShift, PressShift);
    m_isPressed = true;
    m_buttonState = Pressed;
    paintLook(Pressed);
    Q_EMIT MouseDown(button, shift, x, y);
}

void Command::mouseUpRow(int button, int shift, float x, float y)
{
    if (!m_enabled)
        return;
    // The positions are recomputed rather than shifted back, so repeated releases cannot drift
    // them.
    placeCaption();
    placeIcon();
    m_buttonState = Hot;
    paintLook(Hot);
    m_isPressed = false;
    Q_EMIT MouseUp(button, shift, x, y);
}

void Command::keyPressRow(int keyAscii)
{
    if (m_isPressed)
        return;
    Q_EMIT KeyPress(keyAscii);
    Q_EMIT Click();
}

// Only a key pressed on this button and released here clicks it: a key whose press went to
// another control (Tab, Enter in the last box, Ctrl+S) must not click whatever holds the focus.
void Command::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    Q_EMIT KeyDown(key, shiftBits(event->modifiers()));
    // An ignored key event goes on to the parent, so Ctrl and Alt shortcuts and bare modifier keys
    // reach the window instead of pressing the button.
    if (isModifierKey(key) || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        event->ignore();
        return;
    }
    // An auto-repeat is taken without pressing again, so a held key clicks once.
    if (event->isAutoRepeat())
        return;
    // Only the release of this same key clicks. For example, holding Space and releasing Enter
    // does nothing.
    m_keyHeld = key;
    mouseDownRow(1, 0, 0, 0);
}

void Command::keyReleaseEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat())
        return;
    const int key = event->key();
    Q_EMIT KeyUp(key, shiftBits(event->modifiers()));
    if (m_keyHeld == 0 || key != m_keyHeld) {
        event->ignore();
        return;
    }
    m_keyHeld = 0;
    // The order of signals is MouseUp, then KeyPress, then Click.
    mouseUpRow(0, 0, 0, 0);
    keyPressRow(key);
}

void Command::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (!m_enabled)
        return;
    m_hasFocus = true;
    // The state becomes Focused even while the button is held, but the Pressed face stays until
    // release.
    m_buttonState = Focused;
    if (!m_isPressed)
        paintLook(Focused);
}

void Command::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_hasFocus = false;
    // A key held down when the focus left is never released here.
    if (m_keyHeld != 0)
        letGo();
    if (!m_enabled)
        return;
    m_buttonState = Normal;
    paintLook(Normal);
}

void Command::letGo()
{
    m_keyHeld = 0;
    m_clickArmed = false;
    // Only a press shifted the positions, so only then are they placed again. No signal is raised.
    if (m_isPressed) {
        m_isPressed = false;
        placeCaption();
        placeIcon();
    }
}

// The pointer counts as inside up to and including the pixel row and column just past the face.
void Command::hoverTick()
{
    const QPoint at = PointerPosition::inClient(this);
    if (at.x() >= 0 && at.x() <= width() && at.y() >= 0 && at.y() <= height())
        return;
    m_hoverTimer.stop();
    if (m_enabled) {
        // The face returns to Focused if the button has the focus, else Normal. MouseOut is raised
        // even when the button is disabled.
        m_buttonState = m_hasFocus ? Focused : Normal;
        paintLook(m_buttonState);
    }
    Q_EMIT MouseOut();
}

void Command::readProperties(const QVariantMap &properties)
{
    // Keys are matched by a linear case-insensitive scan. If two keys differ only in case, the
    // first in the map's key order wins.
    auto value = [&properties](const QString &key, const QVariant &fallback) {
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            if (it.key().compare(key, Qt::CaseInsensitive) == 0)
                return it.value();
        return fallback;
    };
    // The alignment is stored directly before setIcon, so a stored 0 with a picture becomes
    // IconLeft.
    m_iconAlign = value(QStringLiteral("IconAlign"), 0).toInt();
    setIcon(value(QStringLiteral("Icon"), QPixmap()).value<QPixmap>());
    setEnabled(value(QStringLiteral("Enabled"), true).toBool());
    setCaption(value(QStringLiteral("Caption"), DefaultCaption).toString());
    const QVariant storedFont = value(QStringLiteral("Font"), QVariant());
    // A missing font gives the default QFont, not the parent's font.
    setFont(storedFont.isValid() ? storedFont.value<QFont>() : QFont());
    setFontColor(value(QStringLiteral("FontColor"), QColor(Qt::black)).value<QColor>());
    // The look is set last, and its refreshLook lays the button out again with the final font and
    // caption.
    setButtonLook(value(QStringLiteral("ButtonLook"), 0).toInt());
}

QVariantMap Command::writeProperties() const
{
    QVariantMap properties;
    if (m_iconAlign != NoIcon)
        properties.insert(QStringLiteral("IconAlign"), m_iconAlign);
    if (!m_icon.isNull())
        properties.insert(QStringLiteral("Icon"), m_icon);
    // WA_ForceDisabled is set only by an explicit setEnabled(false), so a button greyed only by
    // its parent is stored as enabled.
    if (testAttribute(Qt::WA_ForceDisabled))
        properties.insert(QStringLiteral("Enabled"), false);
    if (m_caption != DefaultCaption)
        properties.insert(QStringLiteral("Caption"), m_caption);
    // The font is stored only when it differs from the parent's font, or from the application's
    // font when there is no parent.
    const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
    if (font() != ambient)
        properties.insert(QStringLiteral("Font"), font());
    if (m_fontColor != QColor(Qt::black))
        properties.insert(QStringLiteral("FontColor"), m_fontColor);
    if (m_buttonLook != 0)
        properties.insert(QStringLiteral("ButtonLook"), m_buttonLook);
    return properties;
}

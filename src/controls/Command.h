#pragma once

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

// The program's push button: it paints its face from one of the looks in five states, shows a
// caption and an optional icon, and reports clicks, keys and pointer movement as signals.
class Command : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
    Q_PROPERTY(QColor FontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int ButtonLook READ buttonLook WRITE setButtonLook)
    Q_PROPERTY(int IconAlign READ iconAlign WRITE setIconAlign)
    Q_PROPERTY(QPixmap Icon READ icon WRITE setIcon)
    Q_PROPERTY(State ButtonState READ buttonState)
    Q_PROPERTY(bool IsPressed READ isPressed)

public:
    // The five states; the same numbers pick the cell of a look that is painted.
    enum State { Normal = 0, Pressed = 1, Disabled = 2, Hot = 3, Focused = 4 };
    Q_ENUM(State)

    // Where the icon sits; the caption moves to the other side.
    enum { NoIcon = 0, IconLeft = 1, IconRight = 2 };

    // The look every window of the program gives its buttons; a new button starts with look 0.
    static constexpr int WindowLook = 18;
    // The caption of a new button, and of a stored set that holds none.
    static const QString DefaultCaption;

    explicit Command(QWidget *parent = nullptr);

    // Enabled and Font are the widget's own: setEnabled() and setFont() repaint and re-place.
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor &color);
    QString caption() const { return m_caption; }
    // Re-centres the caption and returns the face to Normal (or Disabled).
    void setCaption(const QString &caption);
    int buttonLook() const { return m_buttonLook; }
    // Any number is kept; one outside 0..25 paints look 0.
    void setButtonLook(int look);
    int iconAlign() const { return m_iconAlign; }
    void setIconAlign(int align);
    QPixmap icon() const { return m_icon; }
    // A picture sets IconAlign 1 when it was 0 and shows the icon; an empty one only clears it.
    void setIcon(const QPixmap &icon);

    State buttonState() const { return m_buttonState; }
    bool isPressed() const { return m_isPressed; }
    // What the face shows now: the cell last painted and whether the focus rectangle is on it.
    State paintedState() const { return m_paintedState; }
    bool showsFocusRect() const { return m_showsFocusRect; }
    // Where the caption (sized to its text) and the icon sit on the face, in pixels.
    QRect captionRect() const;
    QRect iconRect() const;
    bool showsIcon() const { return m_showsIcon; }

    // The stored property set of a window's button: keys "IconAlign", "Icon", "Enabled",
    // "Caption", "Font", "FontColor", "ButtonLook", matched without regard to case. A missing
    // key reads as its default; writing leaves out every value equal to its default.
    void readProperties(const QVariantMap &properties);
    QVariantMap writeProperties() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void Click();
    void DblClick();
    // KeyCode carries the Qt key; Shift is 1 for Shift, 2 for Ctrl, 4 for Alt, added together.
    void KeyDown(int KeyCode, int Shift);
    void KeyPress(int KeyAscii);
    void KeyUp(int KeyCode, int Shift);
    void MouseOut();
    // Button is 1 left, 2 right, 4 middle; x and Y are pixels on the button.
    void MouseDown(int Button, int Shift, float x, float Y);
    void MouseMove(int Button, int Shift, float x, float Y);
    void MouseUp(int Button, int Shift, float x, float Y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void refreshLook();
    void paintLook(State state);
    void placeCaption();
    void placeIcon();
    QSize captionSize() const;
    QSize iconSize() const;
    void mouseDownRow(int button, int shift, float x, float y);
    void mouseUpRow(int button, int shift, float x, float y);
    void keyPressRow(int keyAscii);
    void hoverTick();
    // Releases a press whose release will never arrive, without raising anything.
    void letGo();

    int m_buttonLook = 0;
    bool m_isPressed = false;
    bool m_hasFocus = false;
    QColor m_fontColor = Qt::black;
    bool m_enabled = true;
    State m_buttonState = Normal;
    int m_iconAlign = NoIcon;

    QString m_caption;
    bool m_captionEnabled = true;
    QPoint m_captionPos;
    QPixmap m_icon;
    bool m_showsIcon = false;
    QPoint m_iconPos;
    State m_paintedState = Normal;
    bool m_showsFocusRect = false;
    bool m_clickArmed = false;
    int m_keyHeld = 0;
    QTimer m_hoverTimer;
};

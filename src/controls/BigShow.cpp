/*
 * Keeps one parentless tool window that repeats text in large type, held in a guarded pointer.
 * Closing it by the close box deletes it, so existing() then returns nullptr and the next
 * instance() call builds a new, empty window. mirror() only updates a window that already exists
 * and is visible. toggle() and showBeside() create the window when needed and show it without
 * taking the focus. clearAndHide() empties the window and hides it, and it never creates one.
 */
#include "BigShow.h"

#include "ProgramIcon.h"
#include "TaskBar.h"
#include "WindowLook.h"
#include "WindowPlace.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

namespace {
// QPointer sets itself to null when the widget is deleted, so the close box's deletion is seen
// here and nothing points at a destroyed window.
QPointer<BigShow> theWindow;
}

BigShow *BigShow::instance()
{
    if (!theWindow)
        theWindow = new BigShow;
    return theWindow;
}

BigShow *BigShow::existing()
{
    return theWindow;
}

BigShow::BigShow()
    : QWidget(nullptr,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("BigShow"));
    setWindowTitle(QString::fromUtf8("特写"));
    setWindowIcon(ProgramIcon::icon());
    // Closing by the close box removes the window; the next use makes a new, empty one.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(WindowLook::twips(3720), WindowLook::twips(795));
    TaskBar::keepOff(this);

    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setGeometry(WindowLook::twipsRect(0, 0, 3735, 855));
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_label->setFont(WindowLook::songFont(36));
    m_label->setAutoFillBackground(true);
    QPalette palette = m_label->palette();
    // The label fills its area with the palette's Base colour in place of the window colour.
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    m_label->setPalette(palette);
    // Plain text means markup characters in the mirrored field show exactly as typed.
    m_label->setTextFormat(Qt::PlainText);
    // With StrongFocus the window takes the keyboard once clicked, so keyPressEvent below receives
    // the toggle keys.
    setFocusPolicy(Qt::StrongFocus);
}

void BigShow::mirror(const QString &text)
{
    BigShow *readOut = existing();
    // A hidden window is not updated, so text typed while it is hidden does not appear until the
    // next mirror call after it is shown.
    if (readOut && readOut->isVisible())
        readOut->setCaption(text);
}

void BigShow::toggle(const QWidget *sheet)
{
    BigShow *readOut = instance();
    if (readOut->isVisible()) {
        readOut->hide();
        return;
    }
    // Beside the sheet wherever that stands now, as when the sheet opens.
    if (sheet)
        WindowPlace::beside(readOut, sheet);
    // The attribute is set before show() so the sheet keeps the focus.
    readOut->setAttribute(Qt::WA_ShowWithoutActivating);
    readOut->show();
}

void BigShow::showBeside(const QWidget *sheet)
{
    BigShow *readOut = instance();
    readOut->setAttribute(Qt::WA_ShowWithoutActivating);
    // Unlike toggle, this places the window again and shows it even when it is already visible.
    WindowPlace::beside(readOut, sheet);
    readOut->show();
}

void BigShow::clearAndHide()
{
    if (BigShow *readOut = existing()) {
        // The caption is emptied before hiding so a later show does not bring back the closed
        // sheet's text.
        readOut->setCaption(QString());
        readOut->hide();
    }
}

QString BigShow::caption() const
{
    return m_label->text();
}

void BigShow::setCaption(const QString &text)
{
    m_label->setText(text);
}

void BigShow::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Enter gives the line-feed character; it switches the window, and a window that gets
    // keys is visible, so it hides it.
    const bool ctrlEnter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                           (event->modifiers() & Qt::ControlModifier);
    if (ctrlEnter || event->text() == QStringLiteral("\n")) {
        setVisible(!isVisible());
        return;
    }
    QWidget::keyPressEvent(event);
}

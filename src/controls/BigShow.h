#pragma once

#include <QWidget>

class QLabel;

// The small "特写" window that repeats the text of the field the operator works in, in very large
// type, so that a weighing can be read from across the room. The sheets fill it and show it.
class BigShow : public QWidget
{
    Q_OBJECT
public:
    // The one read-out window, created hidden with an empty label when there is none.
    static BigShow *instance();
    // The read-out window if one exists, else nullptr.
    static BigShow *existing();

    // The field in use as the sheets mirror it: shown when the window exists and is visible.
    static void mirror(const QString &text);
    // Ctrl+Enter on a sheet: shows the window, leaving the focus where the operator types, or
    // hides it. It opens beside the sheet, wherever the sheet stands then.
    static void toggle(const QWidget *sheet = nullptr);
    // Shows the window beside a sheet, right of it and level with its top, leaving the focus in
    // the sheet.
    static void showBeside(const QWidget *sheet);
    // A sheet closes: the window, if there is one, is emptied and hidden.
    static void clearAndHide();

    QLabel *Label1() const { return m_label; }
    QString caption() const;
    void setCaption(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    BigShow();

    QLabel *m_label;
};

#pragma once

#include <QCheckBox>

// A check box whose caption wraps onto further lines within its width, the indicator beside the
// first line; a click anywhere on it toggles it.
class WrappingCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    // The part of the box the caption takes, right of the indicator.
    QRect captionRect() const;
};

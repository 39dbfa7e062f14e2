#include "WrappingCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {
constexpr int captionGap = 4;
} // namespace

QRect WrappingCheckBox::captionRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    return rect().adjusted(indicator + captionGap, 0, 0, 0);
}

QSize WrappingCheckBox::sizeHint() const
{
    const QRect caption = captionRect();
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, std::max(caption.width(), 1), 10000),
                                                  Qt::TextWordWrap, this->text());
    return {width(), std::max(text.height(), QCheckBox::sizeHint().height())};
}

void WrappingCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.rect.setHeight(fontMetrics().height());
    option.rect.setWidth(style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this));
    painter.drawControl(QStyle::CE_CheckBox, option);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::WindowText));
    painter.drawText(captionRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
}

bool WrappingCheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

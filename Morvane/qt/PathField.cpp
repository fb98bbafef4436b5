/*
 * Draws a read-only line edit. When its text is wider than the text area, the widget paints the
 * text itself with a middle ellipsis and offers the full text as a tooltip. textArea gives the
 * rectangle QLineEdit draws its text in, and elided compares the text's width against it. Both
 * paintEvent and event rely on that test.
 */
#include "PathField.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace {

// The space QLineEdit leaves between its contents and its text.
constexpr int TextMargin = 2;

} // namespace

PathField::PathField(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
}

QRect PathField::textArea() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QMargins margins = textMargins();
    // The style's contents rectangle, less the widget's text margins and the 2-pixel inset on each
    // side, gives the width the text must fit in.
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(margins).adjusted(
        TextMargin, 0, -TextMargin, 0);
}

bool PathField::elided() const
{
    return fontMetrics().horizontalAdvance(text()) > textArea().width();
}

void PathField::paintEvent(QPaintEvent* event)
{
    // Text that fits is drawn by QLineEdit itself, with its usual cursor and selection.
    if (!elided()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    const QRect area = textArea();
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
}

bool PathField::event(QEvent* event)
{
    // This applies only when no tooltip was set explicitly. Returning true consumes the event, so
    // QLineEdit does not handle it as well.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (elided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLineEdit::event(event);
}

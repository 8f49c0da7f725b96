/*
 * Shows the laser's state as an icon, a large text and a reason, with a separate line of state
 * text beneath. show_lamp turns a LaserLamp into texts, visibility, an accessible description and
 * the "lamp" property, then has the style look at the widgets again. It skips a lamp equal to the
 * one in shown_, while show_state_text works on its own label and leaves shown_ alone. The minimum
 * width is computed from the widest state, so a change of lamp does not move what surrounds it.
 */
#include "monitor/laser_lamp_view.h"

#include "monitor/plain_label.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const QString unknown_text = QStringLiteral("LASER STATE UNKNOWN");
// The room kept for the reason beside the text, in characters; a longer one wraps.
constexpr int reason_width_chars = 10;

// The word becomes the value of the "lamp" property, so a style sheet that selects on it must use
// these same spellings. The return after the switch also serves a value outside the enum.
const char* lamp_property(LaserState state)
{
    switch (state) {
    case LaserState::On:
        return "on";
    case LaserState::Off:
        return "off";
    case LaserState::Unknown:
        break;
    }
    return "unknown";
}

// The laser radiation sign: a starburst in a yellow triangle, black-edged. Not the warning
// sign, so that a laser that is on never reads as a warning.
QPixmap laser_sign(int size)
{
    QPixmap sign(size, size);
    sign.fill(Qt::transparent);
    QPainter painter(&sign);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every length below is a fraction of the size, so the sign scales as a whole: at 48 pixels
    // the triangle runs from y = 2.88 down to 44.16, its edge 3.36 thick.
    const double s = size;
    const QPolygonF triangle{QPointF(s / 2, s * 0.06), QPointF(s * 0.97, s * 0.92),
                             QPointF(s * 0.03, s * 0.92)};
    painter.setPen(QPen(Qt::black, s * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(0xff, 0xd4, 0x00));
    painter.drawPolygon(triangle);
    const QPointF centre(s / 2, s * 0.62);
    painter.setBrush(Qt::black);
    painter.drawEllipse(centre, s * 0.06, s * 0.06);
    painter.setPen(QPen(Qt::black, s * 0.035, Qt::SolidLine, Qt::RoundCap));
    constexpr int rays = 12;
    for (int ray = 0; ray < rays; ++ray) {
        // Twelve rays stand 30 degrees apart, long and short in turn. They start at 0.09 of the
        // size, clear of the central disc, whose radius is 0.06.
        const double angle = 2 * std::numbers::pi * ray / rays;
        const double length = ray % 2 == 0 ? s * 0.2 : s * 0.13;
        painter.drawLine(centre + QPointF(std::cos(angle), std::sin(angle)) * s * 0.09,
                         centre + QPointF(std::cos(angle), std::sin(angle)) * length);
    }
    // The beam, to the right, as on the sign.
    painter.drawLine(centre, centre + QPointF(s * 0.3, 0));
    return sign;
}

} // namespace

LaserLampView::LaserLampView(QWidget* parent)
    : QFrame(parent)
    , icon_label_(make_label("laser_lamp_icon"))
    , text_label_(make_label("laser_lamp_text"))
    , reason_label_(make_label("laser_lamp_reason"))
    , state_label_(make_label("laser_state_text"))
{
    setObjectName(QStringLiteral("laser_lamp"));
    setAccessibleName(QStringLiteral("Laser"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setHorizontalSpacing(16);
    layout->addWidget(icon_label_, 0, 0, 2, 1, Qt::AlignVCenter);
    layout->addWidget(text_label_, 0, 1, Qt::AlignVCenter);
    layout->addWidget(reason_label_, 0, 2, Qt::AlignVCenter);
    layout->addWidget(state_label_, 1, 1, 1, 2);
    layout->setColumnStretch(2, 1);
    reason_label_->setWordWrap(true);
    state_label_->setWordWrap(true);
    // Both calls set the first look before the widget is shown. shown_ is still empty here and
    // equals no lamp, so show_lamp runs in full.
    show_state_text({});
    show_lamp(laser_lamp(false, std::nullopt, false));
}

QSize LaserLampView::minimumSizeHint() const
{
    // As wide in every state as in the widest, its reason beside it: the Monitor keeps its
    // arrangement, and grows no wider, as the laser's state and the reason change.
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    // The cast holds because the constructor installs a QGridLayout; another kind of layout needs
    // this line changed. At 96 dpi the icon counts as 48 pixels, and the layout's side margins and
    // two spacings as 64 more.
    const int spacing = static_cast<const QGridLayout*>(layout())->horizontalSpacing();
    const int widest = margins.left() + logicalDpiY() / 2 + spacing +
                       text_label_->fontMetrics().horizontalAdvance(unknown_text) + spacing +
                       reason_label_->fontMetrics().averageCharWidth() * reason_width_chars +
                       margins.right();
    const QSize shown = QFrame::minimumSizeHint();
    return {std::max(shown.width(), widest), shown.height()};
}

void LaserLampView::show_lamp(const LaserLamp& lamp)
{
    if (shown_ == lamp)
        return;
    shown_ = lamp;
    // About 13 mm, as the lamp's text, on any screen.
    const int icon_size = logicalDpiY() / 2;
    switch (lamp.state) {
    case LaserState::On:
        text_label_->setText(QStringLiteral("LASER ON"));
        icon_label_->setPixmap(laser_sign(icon_size));
        break;
    case LaserState::Off:
        text_label_->setText(QStringLiteral("LASER OFF"));
        icon_label_->clear();
        break;
    case LaserState::Unknown:
        text_label_->setText(unknown_text);
        icon_label_->setPixmap(
            style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(icon_size, icon_size));
        break;
    }
    // A hidden label takes no room in the grid, so "LASER OFF" moves to the left edge.
    icon_label_->setVisible(lamp.state != LaserState::Off);
    reason_label_->setText(lamp.reason);
    reason_label_->setVisible(!lamp.reason.isEmpty());
    setAccessibleDescription(lamp.description());
    setProperty("lamp", QLatin1String(lamp_property(lamp.state)));
    for (QWidget* widget :
         {static_cast<QWidget*>(this), static_cast<QWidget*>(text_label_),
          static_cast<QWidget*>(reason_label_), static_cast<QWidget*>(state_label_)}) {
        // Qt does not apply a style sheet again when a dynamic property changes, so each widget is
        // unpolished and polished after setProperty. The labels are included because a rule may
        // style them by the property of the frame they sit in.
        style()->unpolish(widget);
        style()->polish(widget);
    }
}

void LaserLampView::show_state_text(const QString& text)
{
    state_label_->setText(text);
    state_label_->setVisible(!text.isEmpty());
}

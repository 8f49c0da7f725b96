#include "console/theme.h"

#include "base/trace.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QToolTip>

#include <optional>

namespace {

// A style's icon, asked of the style the first time it is drawn or measured.
class DeferredStyleIcon : public QIconEngine {
public:
    DeferredStyleIcon(const QStyle* style, QStyle::StandardPixmap icon, const QWidget* widget)
        : style_(style)
        , icon_(icon)
        , widget_(widget)
    {
    }

    QIconEngine* clone() const override { return new DeferredStyleIcon(*this); }
    QString key() const override { return QStringLiteral("DeferredStyleIcon"); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        read().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return read().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return read().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return read().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return read().availableSizes(mode, state);
    }
    bool isNull() override { return read().isNull(); }

private:
    const QIcon& read()
    {
        if (!read_) {
            icon_read_ = style_ ? style_->standardIcon(icon_, nullptr, widget_) : QIcon();
            read_ = true;
        }
        return icon_read_;
    }

    QPointer<const QStyle> style_;
    QStyle::StandardPixmap icon_;
    QPointer<const QWidget> widget_;
    bool read_ = false;
    QIcon icon_read_;
};

// What a theme gives every widget. In the sheet, a rule for every widget would be matched, and
// its font and colours set, widget by widget, at each one's polish.
struct ThemeText {
    QColor colour;
    double point_size;
};

std::optional<ThemeText> theme_text(const QString& name)
{
    if (name == console_theme)
        return ThemeText{QColor(0x1d, 0x27, 0x33), 10};
    return std::nullopt;
}

// The colours a style sheet's `color` gives a widget, in every state: its text, and its
// placeholder text at half the opacity.
void set_text_colour(QPalette& palette, const QColor& colour)
{
    QColor placeholder = colour;
    placeholder.setAlpha((colour.alpha() + 1) / 2);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, colour);
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
    }
}

} // namespace

ConsoleStyle::ConsoleStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

QIcon ConsoleStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                 const QWidget* widget) const
{
    const bool made_with_a_widget =
        icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton;
    if (made_with_a_widget && option == nullptr)
        return QIcon(new DeferredStyleIcon(baseStyle(), icon, widget));
    return QProxyStyle::standardIcon(icon, option, widget);
}

bool apply_theme_text(QApplication& app, const QString& name)
{
    const std::optional<ThemeText> text = theme_text(name);
    if (!text) {
        trace::line({"theme not found:", name});
        return false;
    }
    // Put on once, before the first widget: another style later would restyle every widget.
    if (qobject_cast<ConsoleStyle*>(QApplication::style()) == nullptr)
        app.setStyle(new ConsoleStyle);
    QFont font = QApplication::font();
    font.setPointSizeF(text->point_size);
    QApplication::setFont(font);
    QPalette palette = QApplication::palette();
    set_text_colour(palette, text->colour);
    QApplication::setPalette(palette);
    return true;
}

bool apply_theme_sheet(QApplication& app, const QString& name)
{
    QFile sheet(QStringLiteral(":/themes/%1.qss").arg(name));
    const std::optional<ThemeText> text = theme_text(name);
    if (!text || !sheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
        trace::line({"theme not found:", name});
        return false;
    }
    // A group box places its title otherwise when no rule of the sheet matches it, as the rule
    // for every widget did; it keeps one.
    const QString group_box_rule =
        QStringLiteral("QGroupBox { color: %1; }\n").arg(text->colour.name());
    app.setStyleSheet(group_box_rule + QString::fromUtf8(sheet.readAll()));
    // Tooltips keep the system's font, as under the sheet's rule for every widget, which left
    // the font and colours Qt gives them alone. Set after the sheet, whose style forgets the
    // fonts set for classes of widget.
    QToolTip::setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    return true;
}

bool apply_theme(QApplication& app, const QString& name)
{
    return apply_theme_text(app, name) && apply_theme_sheet(app, name);
}

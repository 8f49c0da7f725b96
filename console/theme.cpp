#include "console/theme.h"

#include "base/trace.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>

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

bool apply_theme(QApplication& app, const QString& name)
{
    QFile sheet(QStringLiteral(":/themes/%1.qss").arg(name));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
        trace::line({"theme not found:", name});
        return false;
    }
    // The program puts the style on before it makes its window; another one now would restyle
    // every widget once more.
    if (qobject_cast<ConsoleStyle*>(QApplication::style()) == nullptr)
        app.setStyle(new ConsoleStyle);
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}

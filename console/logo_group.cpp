#include "console/logo_group.h"

#include "base/platform.h"
#include "base/trace.h"
#include "console/layout_helpers.h"
#include "placement/geometry.h"

#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

namespace {

void show_logo(QLabel& logo, bool dpi_aware)
{
    const QString logo_path = resource_path(QStringLiteral("Quellwave_RGB_820x185.png"));
    // Read as an image, not a pixmap: a pixmap read from a file stays in Qt's pixmap cache at
    // its full size, while the window only ever shows it small. Read as a PNG by name: a reader
    // left to find the format loads every image plugin to ask each.
    QImageReader reader(logo_path, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage drawing = reader.read();
    if (drawing.isNull())
        trace::line({"logo not found:", logo_path});
    else
        logo.setPixmap(QPixmap::fromImage(
            drawing.scaled(logo_size(dpi_aware), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

} // namespace

LogoGroup::LogoGroup(bool dpi_aware)
{
    setObjectName(QStringLiteral("logo_group"));
    auto* logo_column = column(this);
    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedSize(logo_size(dpi_aware));
    // Read from the event loop's first pass, so that the window is shown without waiting for
    // the drawing to be decoded and scaled; its place is kept by the fixed size.
    QMetaObject::invokeMethod(
        logo, [logo, dpi_aware] { show_logo(*logo, dpi_aware); }, Qt::QueuedConnection);
    auto* save_button = make_button(QStringLiteral("Save\nReceived"), "save_button", false);
    logo_column->addLayout(padded(logo, 5, 25));
    logo_column->addStretch(1);
    logo_column->addLayout(padded(save_button, 3, 5));
    connect(save_button, &QPushButton::clicked, this, &LogoGroup::save_clicked);
}

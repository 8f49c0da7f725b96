#include "console/logo_group.h"

#include "base/platform.h"
#include "base/trace.h"
#include "console/layout_helpers.h"
#include "placement/geometry.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

LogoGroup::LogoGroup(bool dpi_aware)
{
    setObjectName(QStringLiteral("logo_group"));
    auto* logo_column = column(this);
    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("logo"));
    const QString logo_path = resource_path(QStringLiteral("Quellwave_RGB_820x185.png"));
    // Read as an image, not a pixmap: a pixmap read from a file stays in Qt's pixmap cache at
    // its full size, while the window only ever shows it small.
    const QImage drawing(logo_path);
    if (drawing.isNull())
        trace::line({"logo not found:", logo_path});
    else
        logo->setPixmap(QPixmap::fromImage(
            drawing.scaled(logo_size(dpi_aware), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    logo->setFixedSize(logo_size(dpi_aware));
    auto* save_button = make_button(QStringLiteral("Save\nReceived"), "save_button", false);
    logo_column->addWidget(padded(logo, 5, 25));
    logo_column->addStretch(1);
    logo_column->addWidget(padded(save_button, 3, 5));
    connect(save_button, &QPushButton::clicked, this, &LogoGroup::save_clicked);
}

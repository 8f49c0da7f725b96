#include "console/logo_group.h"

#include "base/trace.h"
#include "console/layout_helpers.h"
#include "placement/geometry.h"

#include <QLabel>
#include <QPixmap>

LogoGroup::LogoGroup(bool dpi_aware)
{
    setObjectName(QStringLiteral("logo_group"));
    auto* logo_column = column(this);
    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("logo"));
    // Scaled ahead by tools/draw_resources.sh: scaling the drawing here took a part of every
    // start, and the drawing's pixels stayed in Qt's pixmap cache.
    const QSize size = logo_size(dpi_aware);
    const QString logo_path =
        QStringLiteral(":/logo/Quellwave_RGB_%1x%2.png").arg(size.width()).arg(size.height());
    const QPixmap drawing(logo_path);
    if (drawing.isNull())
        trace::line({"logo not found:", logo_path});
    else
        logo->setPixmap(drawing);
    logo->setFixedSize(size);
    auto* save_button = make_button(QStringLiteral("Save\nReceived"), "save_button", false);
    logo_column->addWidget(padded(logo, 5, 25));
    logo_column->addStretch(1);
    logo_column->addWidget(padded(save_button, 3, 5));
    connect(save_button, &QPushButton::clicked, this, &LogoGroup::save_clicked);
}

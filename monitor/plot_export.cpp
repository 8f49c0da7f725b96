#include "monitor/plot_export.h"

#include "base/messages.h"
#include "base/trace.h"
#include "monitor/trend_plot.h"
#include "monitor_view/dialog_folders.h"
#include "saving/log_save.h"
#include "saving/plot_data.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#ifdef TAVRO_HAS_SVG
#include <QSvgGenerator>
#endif

namespace {

const QString kPngFilter = QStringLiteral("PNG images (*.png)");
const QString kSvgFilter = QStringLiteral("SVG images (*.svg)");
const QString kCsvFilter = QStringLiteral("CSV files (*.csv)");

// The filter's first pattern without its "*.": "png" of "PNG images (*.png)".
QString suffix_of(const QString& filter)
{
    const qsizetype start = filter.indexOf(QStringLiteral("(*.")) + 3;
    return filter.mid(start, filter.indexOf(u')', start) - start);
}

void ask_with_dialog(QWidget* parent, const QString& title, const QStringList& filters,
                     std::function<void(const QString&)> chosen)
{
    auto* dialog = new QFileDialog(parent, title, dialog_folder(DialogFiles::PlotExport));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(filters);
    dialog->setDefaultSuffix(suffix_of(filters.front()));
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
        dialog->setDefaultSuffix(suffix_of(filter));
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
        const QString path =
            result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
        keep_dialog_folder(DialogFiles::PlotExport, path);
        chosen(path);
    });
    dialog->open();
}

// The plot as it is shown, on the window's background.
void paint_plot(TrendPlot& plot, QPainter& painter)
{
    painter.fillRect(plot.rect(), plot.palette().window());
    plot.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

} // namespace

PlotExport::PlotExport(TrendPlot* plot, QWidget* parent)
    : QWidget(parent)
    , plot_(plot)
    , ask_path_(ask_with_dialog)
    , image_button_(new QPushButton(QStringLiteral("Export &image\u2026")))
    , data_button_(new QPushButton(QStringLiteral("Export &data\u2026")))
    , status_label_(new QLabel)
{
    image_button_->setObjectName(QStringLiteral("export_image_button"));
    data_button_->setObjectName(QStringLiteral("export_data_button"));
    status_label_->setObjectName(QStringLiteral("export_status"));
    // A long path must not widen the window: what does not fit shows in the tooltip.
    status_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(image_button_);
    row->addWidget(data_button_);
    row->addWidget(status_label_, 1);
    connect(image_button_, &QPushButton::clicked, this, [this] {
        QStringList filters{kPngFilter};
        if (svg_available())
            filters.append(kSvgFilter);
        ask(QStringLiteral("Export Plot Image"), filters, &PlotExport::export_image);
    });
    connect(data_button_, &QPushButton::clicked, this, [this] {
        ask(QStringLiteral("Export Plot Data"), {kCsvFilter}, &PlotExport::export_data);
    });
}

PlotExport::~PlotExport() = default;

bool PlotExport::svg_available()
{
#ifdef TAVRO_HAS_SVG
    return true;
#else
    return false;
#endif
}

QString PlotExport::status() const
{
    return status_label_->text();
}

void PlotExport::ask(const QString& title, const QStringList& filters,
                     void (PlotExport::*write)(const QString&))
{
    ask_path_(window(), title, filters, [this, write](const QString& path) {
        if (!path.isEmpty())
            (this->*write)(path);
    });
}

void PlotExport::export_image(const QString& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
#ifdef TAVRO_HAS_SVG
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(plot_->size());
        svg.setViewBox(plot_->rect());
        svg.setTitle(plot_->accessibleName());
        svg.setDescription(plot_->accessibleDescription());
        QPainter painter(&svg);
        paint_plot(*plot_, painter);
        painter.end();
        start(path, [bytes = std::move(bytes)] { return bytes; });
        return;
    }
#endif
    const qreal ratio = plot_->devicePixelRatioF();
    QImage image(plot_->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    paint_plot(*plot_, painter);
    painter.end();
    image.save(&buffer, "PNG");
    start(path, [bytes = std::move(bytes)] { return bytes; });
}

void PlotExport::export_data(const QString& path)
{
    std::vector<ExportedTrace> traces;
    for (const PlotTrace& trace : plot_->plotted_traces()) {
        if (trace.series)
            traces.push_back({trace.query, trace.unit, *trace.series});
    }
    std::vector<ExportedEvent> events;
    for (const PlotEvent& event : plot_->plot_events())
        events.push_back({event.time_ms, event.query, event.text});
    const auto [from_ms, to_ms] = plot_->view_window();
    start(path, [traces = std::move(traces), events = std::move(events), from_ms = from_ms,
                 to_ms = to_ms] { return plot_data_csv(traces, events, from_ms, to_ms); });
}

void PlotExport::start(const QString& path, std::function<QByteArray()> make_bytes)
{
    image_button_->setEnabled(false);
    data_button_->setEnabled(false);
    save_ = std::make_unique<LogSave>(path, std::move(make_bytes));
    connect(
        save_.get(), &LogSave::finished, this, [this, path](const std::optional<QString>& failure) {
            if (failure)
                trace::line({"could not open/create file:", *failure});
            status_label_->setText(failure ? message::save_failed(*failure)
                                           : message::exported_to(QDir::toNativeSeparators(path)));
            status_label_->setToolTip(status_label_->text());
            save_.release()->deleteLater();
            image_button_->setEnabled(true);
            data_button_->setEnabled(true);
            emit finished(failure);
        });
    save_->start();
}

/*
 * Exports a trend plot as an image or as CSV and tells the outcome beside the two buttons. A click
 * asks for a path through a replaceable function; the chosen export then gathers what it needs
 * from the plot and hands start() a function that yields the file's bytes. Images are painted
 * before that hand-over, while the CSV is put together inside the function from the gathered data.
 * LogSave does the writing, and the buttons stay disabled until it reports that it finished. PNG
 * and SVG share one painting routine, which sets two header lines above the plot.
 */
#include "monitor/plot_export.h"

#include "base/messages.h"
#include "base/trace.h"
#include "monitor/trend_plot.h"
#include "monitor_view/dialog_folders.h"
#include "saving/log_save.h"
#include "saving/plot_data.h"

#include <QBuffer>
#include <QDateTime>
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

#include <algorithm>

namespace {

// suffix_of() reads the suffix out of these texts, so they must keep the form "(*.suffix)".
const QString kPngFilter = QStringLiteral("PNG images (*.png)");
const QString kSvgFilter = QStringLiteral("SVG images (*.svg)");
const QString kCsvFilter = QStringLiteral("CSV files (*.csv)");

// The filter's first pattern without its "*.": "png" of "PNG images (*.png)".
QString suffix_of(const QString& filter)
{
    // Steps past the three characters of "(*.". In "PNG images (*.png)" they begin at 11, so the
    // suffix starts at 14, and the bracket at 17 leaves three characters: "png".
    const qsizetype start = filter.indexOf(QStringLiteral("(*.")) + 3;
    return filter.mid(start, filter.indexOf(u')', start) - start);
}

// Needs at least one filter, since the first gives the default suffix.
void ask_with_dialog(QWidget* parent, const QString& title, const QStringList& filters,
                     std::function<void(const QString&)> chosen)
{
    auto* dialog = new QFileDialog(parent, title, dialog_folder(DialogFiles::PlotExport));
    // open() returns at once and nothing here keeps the dialog, so it deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(filters);
    dialog->setDefaultSuffix(suffix_of(filters.front()));
    // The suffix follows the chosen filter: "trend" typed under the SVG filter becomes
    // "trend.svg", and that ending is what export_image() picks the format by.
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

constexpr int kHeaderPadding = 4;

// What the image shows, on its first line: the queries plotted and the time shown, the date once
// where both ends fall on one day: "te?, lht?  2026-12-15 22:10:05 – 23:10:05".
QString image_title(const TrendPlot& plot)
{
    QStringList queries;
    for (const PlotTrace& trace : plot.plotted_traces())
        queries.append(trace.query);
    // The ends are turned into local time, so "one day" below means a local day; a window across
    // midnight shows both dates in full.
    const auto [from_ms, to_ms] = plot.view_window();
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(from_ms);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(to_ms);
    const QString date_time = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QString shown =
        from.toString(date_time) + QStringLiteral(" \u2013 ") +
        to.toString(from.date() == to.date() ? QStringLiteral("HH:mm:ss") : date_time);
    return queries.isEmpty() ? shown
                             : queries.join(QStringLiteral(", ")) + QStringLiteral("  ") + shown;
}

// The height of each of the two lines above the plot: the title and the markers' labels.
int header_line_height(const TrendPlot& plot)
{
    return QFontMetrics(plot.font()).height() + kHeaderPadding;
}

// In logical pixels: a plot of 800 by 300 with header lines of 20 makes an image of 800 by 340.
QSize image_size(const TrendPlot& plot)
{
    return plot.size() + QSize(0, 2 * header_line_height(plot));
}

// Each event marker shown gets a tick at its time and its text beside it, cut short with "…"
// before the next marker's tick or the line's end; where no word of it fits, the tick alone.
void paint_marker_labels(const TrendPlot& plot, QPainter& painter, const QRectF& line)
{
    // The axis gives x in the plot's own coordinates. They fit the image because the plot is
    // rendered at its left edge.
    const TimeAxis axis = plot.time_axis();
    std::vector<std::pair<double, QString>> markers;
    for (const PlotEvent& event : plot.plot_events())
        if (event.time_ms >= axis.from_ms && event.time_ms < axis.to_ms)
            markers.emplace_back(axis.x_of(event.time_ms), event.text);
    // Sorted by place because the room of a label is measured to the next tick. Markers at the
    // same x keep the plot's order.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const QFontMetricsF metrics(plot.font());
    const QColor tick_colour = plot.property("tick_text_colour").value<QColor>();
    const QColor text_colour = plot.palette().color(QPalette::WindowText);
    for (std::size_t index = 0; index < markers.size(); ++index) {
        const auto& [x, text] = markers[index];
        // Set again for each marker, since drawing a label changes the pen. Width 0 draws a line
        // one device pixel wide at any scale. Without a valid colour in the property, the
        // palette's placeholder colour serves.
        painter.setPen(QPen(tick_colour.isValid() ? tick_colour
                                                  : plot.palette().color(QPalette::PlaceholderText),
                            0));
        painter.drawLine(QPointF(x, line.top() + 2), QPointF(x, line.bottom() - 1));
        const double end = index + 1 < markers.size() ? markers[index + 1].first : line.right();
        // Keeps the padding clear on both sides: ticks at 100 and 160 leave 60 - 8 = 52 for the
        // text, from 104 to 156. Two markers at one x leave -8, so the earlier one gets its tick
        // alone.
        const double room = end - x - 2 * kHeaderPadding;
        const QString label = metrics.elidedText(text, Qt::ElideRight, room);
        if (label.isEmpty() || label == QStringLiteral("\u2026"))
            continue;
        painter.setPen(text_colour);
        painter.drawText(QRectF(x + kHeaderPadding, line.top(), room, line.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, label);
    }
}

// The plot as it is shown, on the window's background, under the title and its markers' labels.
void paint_image(TrendPlot& plot, QPainter& painter, const QString& title)
{
    const int line = header_line_height(plot);
    // Must come first: a new QImage has undefined pixels, and the render call below leaves out the
    // window background.
    painter.fillRect(QRect(QPoint(), image_size(plot)), plot.palette().window());
    QFont bold = plot.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(plot.palette().color(QPalette::WindowText));
    // Measured in the bold font it is drawn in; the plain font's widths could let the title run
    // over the edge.
    const QRect title_line(kHeaderPadding, 0, plot.width() - 2 * kHeaderPadding, line);
    painter.drawText(title_line, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(bold).elidedText(title, Qt::ElideRight, title_line.width()));
    // Back to the plot's font, which paint_marker_labels() measures with but does not set itself.
    painter.setFont(plot.font());
    paint_marker_labels(plot, painter, QRectF(0, line, plot.width(), line));
    plot.render(&painter, QPoint(0, 2 * line), QRegion(), QWidget::DrawChildren);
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
        // SVG is offered only in builds that can write it; PNG comes first and so is the default.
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

// Both buttons share this path and differ in the member function that writes. An empty path means
// cancelled, and nothing is started.
void PlotExport::ask(const QString& title, const QStringList& filters,
                     void (PlotExport::*write)(const QString&))
{
    ask_path_(window(), title, filters, [this, write](const QString& path) {
        if (!path.isEmpty())
            (this->*write)(path);
    });
}

// Paints at once in the caller's thread, since widgets may only be rendered in the GUI thread;
// only finished bytes go to start().
void PlotExport::export_image(const QString& path)
{
    const QString title = image_title(*plot_);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
#ifdef TAVRO_HAS_SVG
    // The path's ending decides, in any letter case; other endings go on to the PNG below.
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(image_size(*plot_));
        svg.setViewBox(QRect(QPoint(), image_size(*plot_)));
        svg.setTitle(title);
        svg.setDescription(plot_->accessibleDescription());
        QPainter painter(&svg);
        paint_image(*plot_, painter, title);
        // The generator writes its document into the buffer when painting ends, so this comes
        // before the bytes are moved away.
        painter.end();
        start(path, [bytes = std::move(bytes)] { return bytes; });
        return;
    }
#endif
    // Gives the PNG the screen's sharpness: 800 by 340 at a ratio of 1.5 becomes 1200 by 510
    // pixels, while the painting code still counts in logical pixels.
    const qreal ratio = plot_->devicePixelRatioF();
    QImage image(image_size(*plot_) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.setText(QStringLiteral("Title"), title);
    QPainter painter(&image);
    paint_image(*plot_, painter, title);
    painter.end();
    image.save(&buffer, "PNG");
    start(path, [bytes = std::move(bytes)] { return bytes; });
}

void PlotExport::export_data(const QString& path)
{
    std::vector<ExportedTrace> traces;
    for (const PlotTrace& trace : plot_->plotted_traces()) {
        // A trace without a series has no readings to write and is passed over.
        if (trace.series)
            traces.push_back({trace.query, trace.unit, *trace.series});
    }
    std::vector<ExportedEvent> events;
    for (const PlotEvent& event : plot_->plot_events())
        events.push_back({event.time_ms, event.query, event.text});
    const auto [from_ms, to_ms] = plot_->view_window();
    // The window's ends are captured by initialisers because C++17 does not let a lambda capture
    // structured bindings by name. The function does not touch the plot.
    start(path, [traces = std::move(traces), events = std::move(events), from_ms = from_ms,
                 to_ms = to_ms] { return plot_data_csv(traces, events, from_ms, to_ms); });
}

// The previous export must have ended, because assigning save_ destroys the object it holds. The
// disabled buttons see to that for clicks; direct callers can wait for finished().
void PlotExport::start(const QString& path, std::function<QByteArray()> make_bytes)
{
    image_button_->setEnabled(false);
    data_button_->setEnabled(false);
    save_ = std::make_unique<LogSave>(path, std::move(make_bytes));
    // Connected before start(), so that the end of a quick save is not missed.
    connect(
        save_.get(), &LogSave::finished, this, [this, path](const std::optional<QString>& failure) {
            if (failure)
                trace::line({"could not open/create file:", *failure});
            status_label_->setText(failure ? message::save_failed(*failure)
                                           : message::exported_to(QDir::toNativeSeparators(path)));
            status_label_->setToolTip(status_label_->text());
            // This runs inside a signal of the save itself, so it is released and deleted later
            // rather than destroyed under its own feet.
            save_.release()->deleteLater();
            image_button_->setEnabled(true);
            data_button_->setEnabled(true);
            // Sent last, when save_ is empty and the buttons are enabled again, so a receiver can
            // start another export.
            emit finished(failure);
        });
    save_->start();
}

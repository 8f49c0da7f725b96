#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class LogSave;
class QLabel;
class QPushButton;
class TrendPlot;

// The plot's "Export image…" and "Export data…", and the line that tells how the last export
// went. The image is the plot as it is shown, with its legend and time axis, under a title line
// with the queries and the date and time shown (also the PNG's Title text and the SVG's title)
// and a line that names each event marker beside its tick; as PNG, or as SVG where Qt SVG is
// built in and the path ends in .svg. The data is every reading of every trace in
// the time shown, with the events of that time, in the log's CSV form (saving/plot_data.h). Both
// are written as saves are: on a thread of their own, replacing a file whole, writing into a FIFO
// or device, bounded where the target stalls.
class PlotExport : public QWidget {
    Q_OBJECT

public:
    // Asks for a path with a save dialog of this title and name filters (QFileDialog's) and
    // hands it to `chosen`, at once or later; empty: cancelled.
    using AskPath =
        std::function<void(QWidget* parent, const QString& title, const QStringList& filters,
                           std::function<void(const QString&)> chosen)>;

    // The plot outlives the export. By default the path is asked with a window-modal dialog
    // that the window's thread does not wait on.
    explicit PlotExport(TrendPlot* plot, QWidget* parent = nullptr);
    ~PlotExport() override;

    void set_ask_path(AskPath ask_path) { ask_path_ = std::move(ask_path); }
    static bool svg_available();

    // Write the plot's image or data to `path` at once, without asking.
    void export_image(const QString& path);
    void export_data(const QString& path);
    // "Exported to <path>", a failure in save_failed's form, or nothing yet.
    QString status() const;

signals:
    // An export ended: its failure's text, or nothing when the file was written.
    void finished(const std::optional<QString>& failure);

private:
    void ask(const QString& title, const QStringList& filters,
             void (PlotExport::*write)(const QString&));
    void start(const QString& path, std::function<QByteArray()> make_bytes);

    TrendPlot* plot_;
    AskPath ask_path_;
    QPushButton* image_button_;
    QPushButton* data_button_;
    QLabel* status_label_;
    std::unique_ptr<LogSave> save_; // the export under way
};

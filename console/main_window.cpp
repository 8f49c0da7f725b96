// The main window: its controls, the send cycle, recall, Debug mode, the information windows
// and Save Received.

#include "console/main_window.h"

#include "base/messages.h"
#include "base/platform.h"
#include "base/trace.h"
#include "base/version.h"
#include "commands/command_list.h"
#include "commands/debug_labels.h"
#include "serial_link/exchange_timing.h"
#include "commands/input_check.h"
#include "console/clear_buttons.h"
#include "console/command_group.h"
#include "console/control_texts.h"
#include "console/debug_timing_box.h"
#include "console/display_mode_box.h"
#include "console/layout_helpers.h"
#include "console/logo_group.h"
#include "console/port_group.h"
#include "console/side_panes.h"
#include "console/window_placement.h"
#include "info/help_file.h"
#include "monitor/monitor_window.h"
#include "saving/log_save.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSizeGrip>

namespace {

bool is_console_key(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

} // namespace

ScreenMetrics screen_metrics(const QScreen& screen)
{
    // Qt measures in device-independent pixels; the console's geometry is in physical ones.
    const double ratio = screen.devicePixelRatio();
    ScreenMetrics metrics;
    metrics.width = qRound(screen.geometry().width() * ratio);
    metrics.height = qRound(screen.geometry().height() * ratio);
    metrics.pixels_per_inch = screen.logicalDotsPerInch() * ratio;
    metrics.color_depth = screen.depth();
    metrics.visual_class = visual_class_for_depth(screen.depth());
    metrics.pixels_per_point = metrics.pixels_per_inch / 72.0;
    return metrics;
}

MainWindow::MainWindow(bool dpi_aware, ConsoleServices services)
    : dpi_aware_(dpi_aware)
    , services_(std::move(services))
    , send_cycle_(std::make_unique<SendCycle>(*services_.line))
{
    const WindowGeometry geometry = scaling();

    setWindowTitle(QStringLiteral("TAVRO serial console - V%1").arg(QLatin1String(tavro_version)));
    const QString icon_path = resource_path(window_icon_file);
    const QIcon icon(icon_path);
    if (icon.isNull())
        trace::line({"window icon not found:", icon_path});
    setWindowIcon(icon);

    build_controls();
    if (services_.apply_theme)
        services_.apply_theme();
    // Placed once its controls are there, which decide its minimum size.
    place_window(*this, {geometry.x0, geometry.y0}, QSize(geometry.w, geometry.h));

    connect(send_cycle_.get(), &SendCycle::busy_changed, this, [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    connect(send_cycle_.get(), &SendCycle::input_checked, this, &MainWindow::record_input);
    connect(send_cycle_.get(), &SendCycle::output, this, &MainWindow::display_output);
    connect(send_cycle_.get(), &SendCycle::port_opened, side_panes_,
            &SidePanes::show_port_properties);
    // The line lists the ports once the window is up, so that its thread does not compete with
    // the window's start; a Send made before waits for the list.
    list_ports(true);

    // Return, Up, Down and Escape act wherever the focus is inside this window.
    qApp->installEventFilter(this);
    command_group_->focus_entry();
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    send_cycle_->stop_all();
    if (send_cycle_->busy())
        QApplication::restoreOverrideCursor();
}

WindowGeometry MainWindow::scaling() const
{
    return ::scaling(screen_metrics(*QGuiApplication::primaryScreen()), dpi_aware_);
}

void MainWindow::build_controls()
{
    QMenuBar* menu_bar = menuBar();
    menu_bar->setObjectName(QStringLiteral("menu_bar"));
    connect(menu_bar->addAction(QStringLiteral("Help")), &QAction::triggered, this,
            &MainWindow::open_help_window);
    connect(menu_bar->addAction(QStringLiteral("Commands")), &QAction::triggered, this,
            &MainWindow::open_commands_window);
    connect(menu_bar->addAction(QStringLiteral("About")), &QAction::triggered, this,
            &MainWindow::open_about_window);
    connect(menu_bar->addAction(QStringLiteral("Monitor")), &QAction::triggered, this,
            &MainWindow::open_monitor_window);

    port_group_ = new PortGroup;
    command_group_ = new CommandGroup;
    debug_box_ = new DebugTimingBox;
    display_mode_box_ = new DisplayModeBox;
    auto* clear_buttons = new ClearButtons;
    auto* logo_group = new LogoGroup(dpi_aware_);
    connect(port_group_, &PortGroup::update_ports_clicked, this, &MainWindow::update_ports);
    connect(port_group_, &PortGroup::send_clicked, this, &MainWindow::start_work);
    connect(debug_box_, &DebugTimingBox::debug_toggled, this, &MainWindow::switch_debug_mode);
    connect(clear_buttons, &ClearButtons::clear_received_clicked, this,
            &MainWindow::clear_received);
    connect(clear_buttons, &ClearButtons::clear_transmitted_clicked, this,
            &MainWindow::clear_transmitted);
    connect(logo_group, &LogoGroup::save_clicked, this, &MainWindow::save_file);

    auto* options_group = new QWidget;
    options_group->setObjectName(QStringLiteral("options_group"));
    auto* options = row(options_group, 6);
    options->setContentsMargins(5, 7, 5, 7);
    for (QWidget* box :
         std::initializer_list<QWidget*>{debug_box_, display_mode_box_, clear_buttons, logo_group})
        options->addWidget(padded(box, 3, 0));

    auto* top_band = new QWidget;
    top_band->setObjectName(QStringLiteral("top_band"));
    auto* band = row(top_band);
    band->setContentsMargins(10, 10, 10, 10);
    band->addWidget(port_group_, 0, Qt::AlignTop | Qt::AlignLeft);
    band->addWidget(command_group_, 1);
    band->addWidget(options_group, 0, Qt::AlignTop | Qt::AlignLeft);

    auto* central = new QWidget;
    auto* layout = column(central);
    layout->addWidget(top_band);
    auto* separator = new QFrame;
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator);
    layout->addWidget(build_work_area(), 1);
    auto* size_grip = new QSizeGrip(central);
    size_grip->setObjectName(QStringLiteral("size_grip"));
    layout->addWidget(size_grip, 0, Qt::AlignBottom | Qt::AlignRight);
    setCentralWidget(central);
    describe_controls(*this);
}

QWidget* MainWindow::build_work_area()
{
    auto* work_area = new QWidget;
    work_area->setObjectName(QStringLiteral("work_area"));
    auto* work = row(work_area);

    side_panes_ = new SidePanes;
    work->addWidget(side_panes_);

    auto* received_column = new QWidget;
    received_column->setObjectName(QStringLiteral("received_column"));
    auto* right = column(received_column);
    right->setContentsMargins(15, 5, 15, 5);
    auto* received_label = new QLabel(QStringLiteral("Received:"));
    received_label->setObjectName(QStringLiteral("received_label"));
    right->addWidget(padded(received_label, 8, 0), 0, Qt::AlignLeft);
    received_pane_ = new ReceivedPane;
    right->addWidget(padded(received_pane_, 10, 0), 1);
    work->addWidget(received_column, 1);
    return work_area;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (widget && widget->window() == this && is_console_key(*key)) {
            switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
                walk_recall(Qt::Key(key->key()));
                break;
            case Qt::Key_Escape:
                send_cycle_->cancel();
                break;
            default:
                start_work();
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::display_output(DisplayMode mode, const QString& text)
{
    trace::line({"text:", text});
    received_pane_->show_output(mode, text);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The program ends: the exchange under way stops and closes its port, nothing waiting runs.
    send_cycle_->stop_all();
    if (monitor_window_)
        monitor_window_->close();
    QMainWindow::closeEvent(event);
}

void MainWindow::clear_received()
{
    send_cycle_->then([this] { received_pane_->clear(); });
}

void MainWindow::update_ports()
{
    command_group_->focus_entry();
    list_ports(false);
}

void MainWindow::list_ports(bool at_start)
{
    const DisplayMode mode = display_mode();
    send_cycle_->then([this, at_start, mode](const SendCycle::Done& done) {
        const auto request = [this, at_start, mode, done] {
            listing_ = PendingListing{at_start, mode, done};
            services_.line->request_port_list(
                this, [this](const PortListing& listing) { take_port_list(listing); });
        };
        if (at_start) // from the event loop, which runs once the window is shown
            QMetaObject::invokeMethod(this, request, Qt::QueuedConnection);
        else
            request();
    });
}

void MainWindow::take_port_list(const PortListing& listing)
{
    const PendingListing finished = *listing_;
    listing_.reset();
    if (!listing.failure.isEmpty()) {
        display_output(finished.mode, listing.failure);
    } else if (finished.at_start) {
        port_group_->add_ports_at_start(listing.ports);
    } else if (!listing.ports.isEmpty()) {
        port_group_->replace_ports(listing.ports);
        display_output(finished.mode, message::ports_updated);
    } else {
        display_output(finished.mode, message::error_1);
    }
    finished.done();
}

QString MainWindow::selected_port() const
{
    return port_group_->selected_port();
}

bool MainWindow::debug() const
{
    return debug_box_->debug();
}

DisplayMode MainWindow::display_mode() const
{
    return display_mode_box_->display_mode();
}

double MainWindow::timeout_s() const
{
    return debug_box_->timeout_s();
}

double MainWindow::wait_s() const
{
    return debug_box_->wait_s();
}

void MainWindow::start_work()
{
    SendSettings settings;
    settings.port = selected_port();
    settings.debug = debug();
    settings.timeout_s = read_timeout_s();
    settings.wait_s = wait_s();
    settings.mode = display_mode();
    // The entry is free at once for the next command.
    send_cycle_->send(command_group_->take_command(), settings);
}

void MainWindow::record_input(const QString& entered, const InputCheck& check)
{
    // A refused input is recorded as typed, so that Up brings it back to be corrected.
    const QString& recorded =
        check.refused_characters() ? entered : std::get<QString>(check.cleaned);
    if (!recorded.isEmpty())
        recall_.record_sent(recorded);
    side_panes_->record_transmitted(recorded);
    side_panes_->show_firmware(command_catalogue().fw);
}

void MainWindow::walk_recall(Qt::Key key)
{
    const RecallList::Step step = key == Qt::Key_Up ? recall_.up() : recall_.down();
    if (step.clear_entry)
        command_group_->clear_entry();
    if (step.put)
        command_group_->insert(*step.put);
}

void MainWindow::clear_transmitted()
{
    send_cycle_->then([this] {
        side_panes_->clear_transmitted();
        recall_.clear();
    });
}

void MainWindow::switch_debug_mode(bool on)
{
    if (!on)
        debug_box_->reset_timing();
    debug_box_->set_timing_enabled(on);
    const DisplayMode mode = display_mode();
    send_cycle_->then(
        [this, on, mode] { display_output(mode, on ? message::debug_on : message::debug_off); });
}

int MainWindow::read_timeout_s() const
{
    return debug() ? whole_seconds(timeout_s()) : standard_timeout_s;
}

void MainWindow::open_help_window()
{
    help_window_.open([this] {
        auto* window = new InfoWindow(this, QStringLiteral("help_window"), QStringLiteral("Help"),
                                      make_text_label(help_text()));
        describe_controls(*window);
        place_window(*window, {25, 50});
        return window;
    });
}

void MainWindow::open_commands_window()
{
    commands_window_.open([this] {
        QLabel* label = make_text_label(commands_text(command_catalogue()));
        auto* window = new InfoWindow(this, QStringLiteral("commands_window"),
                                      QStringLiteral("TAVRO remote commands"), label);
        describe_controls(*window);
        // Fitted to its lines, which wrap on a screen narrower than the commands line.
        window->ensurePolished();
        const QSize unwrapped = window->sizeHint();
        label->setWordWrap(true);
        place_window(*window, {scaling().x0, dpi_aware_ ? 250 : 150},
                     in_physical_pixels(unwrapped));
        return window;
    });
}

void MainWindow::open_about_window()
{
    about_window_.open([this] {
        auto* text = new AboutText;
        text->setAccessibleName(QLatin1String(about_text_accessible_name));
        auto* window =
            new InfoWindow(this, QStringLiteral("about_window"), QStringLiteral("About"), text);
        describe_controls(*window);
        // Each value asks the screen afresh, as the main window's own placement does.
        const int x0 = scaling().x0;
        const int w = scaling().w;
        const int y0 = scaling().y0;
        if (dpi_aware_)
            place_window(*window, {x0 + w + 50, y0}, QSize(700, 700));
        else
            place_window(*window, {x0 + w + 30, y0}, QSize(600, 600));
        return window;
    });
}

void MainWindow::open_monitor_window()
{
    if (monitor_window_ == nullptr) {
        MonitorServices services;
        services.line = services_.line;
        services.selected_port = [this] { return selected_port(); };
        services.ask_log_path = services_.ask_reading_log_path;
        monitor_window_ = new MonitorWindow(this, std::move(services));
        describe_controls(*monitor_window_);
        const WindowGeometry geometry = scaling();
        place_window(*monitor_window_, {geometry.x0 + 40, geometry.y0 + 40},
                     in_physical_pixels(monitor_window_->sizeHint().expandedTo(QSize(1100, 760))));
    }
    monitor_window_->show();
    monitor_window_->raise();
    monitor_window_->activateWindow();
}

void MainWindow::save_file()
{
    const DisplayMode mode = display_mode();
    send_cycle_->then(
        [this, mode](const SendCycle::Done& done) {
            if (!services_.ask_log_path) {
                done(); // no dialog at all counts as cancelled
                return;
            }
            services_.ask_log_path(this, [this, mode, done](const QString& path) {
                if (path.isEmpty())
                    done();
                else
                    write_log(path, mode, done);
            });
        },
        [this] {
            if (log_save_)
                log_save_->cancel();
        });
}

void MainWindow::write_log(const QString& path, DisplayMode mode, const SendCycle::Done& done)
{
    log_save_ = std::make_unique<LogSave>(path, received_pane_->text_for_saving());
    connect(log_save_.get(), &LogSave::finished, this,
            [this, mode, done](const std::optional<QString>& failure) {
                if (failure) {
                    trace::line({"could not open/create file:", *failure});
                    display_output(mode, message::save_failed(*failure));
                }
                log_save_.release()->deleteLater();
                done();
            });
    log_save_->start();
}

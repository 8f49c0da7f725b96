// The main window: its state, read off the controls, and its handlers, which hand the
// operator's actions to the send cycle and show what comes back.

#include "console/main_window.h"

#include "base/messages.h"
#include "base/platform.h"
#include "base/trace.h"
#include "base/version.h"
#include "commands/debug_labels.h"
#include "console/clear_buttons.h"
#include "console/command_group.h"
#include "console/control_texts.h"
#include "console/debug_timing_box.h"
#include "console/display_mode_box.h"
#include "console/logo_group.h"
#include "console/main_window_controls.h"
#include "console/port_group.h"
#include "console/side_panes.h"
#include "console/window_placement.h"
#include "monitor/close_question_box.h"
#include "monitor/monitor_window.h"
#include "monitoring/close_question.h"
#include "serial_link/exchange_timing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>

namespace {

// Tells the keys the window takes for itself from those left to the focused widget. Shift and the
// keypad flag are not in the mask, so Shift+Return and the keypad's Enter still count, while
// Ctrl+Up goes on to the widget with the focus.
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

// Members are initialised in the order the header declares them: the port lister takes a reference
// to the send cycle, and both use the serial line, so services.line must not be null. Callbacks
// made before build_controls reach the controls through `this`, and may be called only once those
// exist.
MainWindow::MainWindow(bool dpi_aware, ConsoleServices services)
    : dpi_aware_(dpi_aware)
    , services_(std::move(services))
    , send_cycle_(std::make_unique<SendCycle>(*services_.line, catalogue_, port_selection_))
    , port_lister_(std::make_unique<PortLister>(*send_cycle_, *services_.line))
{
    send_cycle_->set_ports_mark(services_.ports_mark);
    ReceivedSave::AskPath ask_log_path;
    // With no service given the callback stays empty; wrapping it regardless would hide that from
    // ReceivedSave, and a call would throw std::bad_function_call.
    if (services_.ask_log_path) {
        ask_log_path = [this](std::function<void(const QString&)> chosen) {
            services_.ask_log_path(this, std::move(chosen));
        };
    }
    received_save_ = std::make_unique<ReceivedSave>(*send_cycle_, std::move(ask_log_path), [this] {
        return received_pane_->text_for_saving();
    });
    SecondaryWindows::Context windows;
    windows.parent = this;
    windows.dpi_aware = dpi_aware_;
    windows.catalogue = &catalogue_;
    windows.main_geometry = [this] { return placement_geometry(); };
    windows.monitor_services.line = services_.line;
    // Points at this window's own member, as `laser` does below; both are declared before
    // secondary_windows_, which is therefore destroyed ahead of them.
    windows.monitor_services.selected_port = &port_selection_;
    windows.monitor_services.ask_log_path = services_.ask_reading_log_path;
    windows.monitor_services.laser = &laser_;
    secondary_windows_ = std::make_unique<SecondaryWindows>(std::move(windows));

    const WindowGeometry geometry = placement_geometry();

    setWindowTitle(QStringLiteral("TAVRO serial console - V%1").arg(QLatin1String(tavro_version)));
    const QString icon_path = resource_path(window_icon_file);
    const QIcon icon(icon_path);
    if (icon.isNull())
        trace::line({"window icon not found:", icon_path});
    setWindowIcon(icon);

    if (services_.apply_theme)
        services_.apply_theme();
    build_controls();
    // Placed once its controls are there, which decide its minimum size.
    place_window(*this, {geometry.x0, geometry.y0}, QSize(geometry.w, geometry.h));

    // Needs the controls as receivers, and must come before list_at_start, since a signal emitted
    // before its connection is made is lost.
    show_send_cycle();
    port_lister_->list_at_start(display_mode());

    // Return, Up, Down and Escape act wherever the focus is inside this window.
    qApp->installEventFilter(this);
    command_group_->focus_entry();
}

void MainWindow::build_controls()
{
    build_menu_bar();
    auto* central = new QWidget;
    setCentralWidget(central);
    const MainWindowControls controls =
        lay_out_main_window_controls(*central, port_selection_, catalogue_.fw, dpi_aware_);
    port_group_ = controls.port_group;
    command_group_ = controls.command_group;
    debug_box_ = controls.debug_box;
    display_mode_box_ = controls.display_mode_box;
    side_panes_ = controls.side_panes;
    received_pane_ = controls.received_pane;
    connect(port_group_, &PortGroup::update_ports_clicked, this, &MainWindow::update_ports);
    connect(port_group_, &PortGroup::send_clicked, this, &MainWindow::start_work);
    connect(debug_box_, &DebugTimingBox::debug_toggled, this, &MainWindow::switch_debug_mode);
    connect(controls.clear_buttons, &ClearButtons::clear_received_clicked, this,
            &MainWindow::clear_received);
    connect(controls.clear_buttons, &ClearButtons::clear_transmitted_clicked, this,
            &MainWindow::clear_transmitted);
    connect(controls.logo_group, &LogoGroup::save_clicked, this, &MainWindow::save_file);
    describe_controls(*this);
}

void MainWindow::build_menu_bar()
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
}

// The filter goes first, so that no key press reaches handlers whose members are being destroyed.
// The override cursor belongs to the whole application and would outlast the window, so it is put
// back here, after stop_all, which may still change the busy state.
MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    send_cycle_->stop_all();
    show_busy_pointer(false);
}

void MainWindow::show_send_cycle()
{
    connect(send_cycle_.get(), &SendCycle::busy_changed, this, [this](bool busy) {
        if (pointer_follows_cycle_)
            show_busy_pointer(busy);
    });
    // The start-up listing is under way from here, but the busy pointer waits for the event
    // loop: the window's first showing would otherwise read the pointer's every picture first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Changes reported before this pass were passed over, so the present state is read
            // once here: a listing still running turns the pointer busy now, and one already ended
            // leaves it as it is.
            pointer_follows_cycle_ = true;
            show_busy_pointer(send_cycle_->busy());
        },
        Qt::QueuedConnection);
    connect(send_cycle_.get(), &SendCycle::output, this, &MainWindow::display_output);
    // While the Monitor polls, what the operator sends changes the meaning of its readings.
    connect(send_cycle_.get(), &SendCycle::exchanged, this,
            [this](const QString& command, const QString& reply_first_line) {
                // What is known of the laser is kept even when there is no Monitor window, and is
                // brought up to date before the Monitor, which was given a pointer to it, records
                // the command.
                laser_.take_command(command, reply_first_line);
                if (MonitorWindow* monitor = monitor_window())
                    monitor->record_command(command, reply_first_line);
            });
    connect(send_cycle_.get(), &SendCycle::port_opened, side_panes_,
            &SidePanes::show_port_properties);
    // Each input shows in the Transmitted pane in its turn, before its reply comes.
    const InputRecord* input_record = &send_cycle_->input_record();
    connect(input_record, &InputRecord::recorded, side_panes_, &SidePanes::record_transmitted);
    connect(input_record, &InputRecord::cleared, side_panes_, &SidePanes::clear_transmitted);
    connect(port_lister_.get(), &PortLister::output, this, &MainWindow::display_output);
    connect(port_lister_.get(), &PortLister::listed_at_start, port_group_,
            &PortGroup::add_ports_at_start);
    connect(port_lister_.get(), &PortLister::ports_replaced, port_group_,
            &PortGroup::replace_ports);
    connect(received_save_.get(), &ReceivedSave::output, this, &MainWindow::display_output);
}

// Qt keeps override cursors on a stack, so each one set needs one restore. busy_pointer_ sees to
// that: the calls true, true, false push once and pop once, and a false with nothing set touches
// nothing.
void MainWindow::show_busy_pointer(bool busy)
{
    if (busy == busy_pointer_)
        return;
    busy_pointer_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

WindowGeometry MainWindow::placement_geometry() const
{
    return scaling(screen_metrics(*QGuiApplication::primaryScreen()), dpi_aware_);
}

// Installed on the application, so it also sees events meant for other windows. The window() test
// keeps it to widgets whose nearest window is this one: a key pressed in a dialog is passed on,
// and so is one whose receiver is no widget. Returning true consumes the press, so the focused
// control does not act on it as well.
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

// When close_waits_for_answer returns true, nothing is stopped here and the handler leaves the
// event as that call left it. Otherwise the exchange is stopped first, then the Monitor is closed,
// and the base class gets the event last. There may be no Monitor, so both uses of its pointer
// allow for null.
void MainWindow::closeEvent(QCloseEvent* event)
{
    MonitorWindow* monitor = monitor_window();
    if (close_waits_for_answer(
            *this, *event, message::close_console,
            close_question(work_under_way(monitor ? &monitor->session() : nullptr, laser_))))
        return;
    // The program ends: the exchange under way stops and closes its port, nothing waiting runs.
    send_cycle_->stop_all();
    if (monitor)
        monitor->close();
    QMainWindow::closeEvent(event);
}

void MainWindow::display_output(DisplayMode mode, const QString& text)
{
    trace::line({"text:", text});
    received_pane_->show_output(mode, text);
}

void MainWindow::clear_received()
{
    // Handed to the send cycle to run in turn rather than done at once: pressed after a Send, it
    // also wipes what that Send showed, not just what was there at the click.
    send_cycle_->run_in_turn([this] { received_pane_->clear(); });
}

void MainWindow::save_file()
{
    received_save_->save(display_mode());
}

void MainWindow::update_ports()
{
    command_group_->focus_entry();
    port_lister_->update(display_mode());
}

QString MainWindow::selected_port() const
{
    return port_selection_.port();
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

// The timing box's value counts in debug mode only; otherwise standard_timeout_s applies, whatever
// the box holds.
int MainWindow::read_timeout_s() const
{
    return debug() ? whole_seconds(timeout_s()) : standard_timeout_s;
}

// The settings are copied from the controls at this moment, so a mode or timing changed while the
// command waits its turn does not affect it. wait_s is passed as it stands in either mode, with
// the debug flag beside it.
void MainWindow::start_work()
{
    SendSettings settings;
    settings.debug = debug();
    settings.timeout_s = read_timeout_s();
    settings.wait_s = wait_s();
    settings.mode = display_mode();
    // The entry is free at once for the next command.
    send_cycle_->send(command_group_->take_command(), settings);
}

// Moves the position in the recall list and applies the step that comes back. Clearing comes
// before inserting, so a step with both replaces the entry's text; a step with neither leaves the
// entry alone.
void MainWindow::walk_recall(Qt::Key key)
{
    RecallList& recall = send_cycle_->input_record().recall();
    const RecallList::Step step = key == Qt::Key_Up ? recall.up() : recall.down();
    if (step.clear_entry)
        command_group_->clear_entry();
    if (step.put)
        command_group_->insert(*step.put);
}

// The pane is not emptied here: it follows the input record's cleared signal, connected in
// show_send_cycle.
void MainWindow::clear_transmitted()
{
    send_cycle_->clear_transmitted();
}

void MainWindow::switch_debug_mode(bool on)
{
    if (!on)
        debug_box_->reset_timing();
    debug_box_->set_timing_enabled(on);
    // Read now, not when the message's turn comes, so that a display mode chosen in between does
    // not change how this message is shown.
    const DisplayMode mode = display_mode();
    send_cycle_->run_in_turn(
        [this, on, mode] { display_output(mode, on ? message::debug_on : message::debug_off); });
}

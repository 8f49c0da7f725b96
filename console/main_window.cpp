// The main window: its controls, the send cycle, recall, Debug mode, the information windows
// and Save Received.

#include "console/main_window.h"

#include "base/messages.h"
#include "base/platform.h"
#include "base/trace.h"
#include "base/version.h"
#include "commands/command_list.h"
#include "commands/debug_labels.h"
#include "commands/input_check.h"
#include "console/control_texts.h"
#include "console/debug_timing_box.h"
#include "console/layout_helpers.h"
#include "console/log_file.h"
#include "console/window_placement.h"
#include "info/help_file.h"
#include "commands/character_names.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QTextCursor>

#include <algorithm>

namespace {

QPushButton* make_button(const QString& text, const char* name, bool in_traversal = true)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    // At least 11 characters wide, and never narrower than its longest line.
    const int text_width = button->fontMetrics().size(0, text).width();
    button->setFixedWidth(std::max(char_width(*button, 11), text_width) + 16);
    button->setAutoDefault(false);
    if (!in_traversal)
        button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// A side pane: flat, 14 characters wide and `lines` lines high.
TextPane* make_side_pane(const char* name, int lines)
{
    auto* pane = new TextPane(name, lines, 14);
    pane->setFrameShape(QFrame::NoFrame); // flat relief
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pane;
}

// The command entry: 35 characters wide where there is room, down to 20 on a narrow screen, so
// that the main window fits a screen 1024 pixels wide. Measured in the font it is laid out with.
class CommandEntry : public QLineEdit {
public:
    QSize sizeHint() const override
    {
        return {std::max(QLineEdit::sizeHint().width(), char_width(*this, 35)),
                QLineEdit::sizeHint().height()};
    }
    QSize minimumSizeHint() const override
    {
        return {char_width(*this, 20), QLineEdit::minimumSizeHint().height()};
    }
};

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
    , send_cycle_(std::make_unique<SendCycle>(*services_.line, static_cast<SendCycleView&>(*this)))
{
    const WindowGeometry geometry = scaling();

    setWindowTitle(QStringLiteral("TAVRO serial console - V%1").arg(QLatin1String(tavro_version)));
    const QString icon_path = resource_path(QStringLiteral("RedPulse.ico"));
    const QIcon icon(icon_path);
    if (icon.isNull())
        trace::line({"window icon not found:", icon_path});
    setWindowIcon(icon);

    build_controls();
    // Placed once its controls are there, which decide its minimum size.
    place_window(*this, {geometry.x0, geometry.y0}, QSize(geometry.w, geometry.h));

    connect(send_cycle_.get(), &SendCycle::busy_changed, this, [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    connect(services_.line, &SerialLine::port_list_done, this, &MainWindow::take_port_list);
    // The line lists the ports while the window maps; a Send made before waits for the list.
    list_ports(true);

    // Return, Up, Down and Escape act wherever the focus is inside this window.
    qApp->installEventFilter(this);
    command_entry_->setFocus();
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

    auto* central = new QWidget;
    auto* layout = column(central);
    layout->addWidget(build_top_band());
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

QWidget* MainWindow::build_top_band()
{
    auto* top_band = new QWidget;
    top_band->setObjectName(QStringLiteral("top_band"));
    auto* band = row(top_band);
    band->setContentsMargins(10, 10, 10, 10);

    // Port group: the selector, Update Ports, and Send at the bottom.
    auto* port_group = new QWidget;
    port_group->setObjectName(QStringLiteral("port_group"));
    auto* ports_column = column(port_group);
    ports_column->setContentsMargins(15, 12, 15, 12);
    port_selector_ = new QComboBox;
    port_selector_->setObjectName(QStringLiteral("port_selector"));
    port_selector_->setFocusPolicy(Qt::NoFocus);
    port_selector_->setMinimumContentsLength(10);
    // Long device paths stay legible.
    port_selector_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* update_ports_button =
        make_button(QStringLiteral("Update\n Ports"), "update_ports_button");
    auto* send_button = make_button(QStringLiteral("Send"), "send_button");
    ports_column->addWidget(padded(port_selector_, 5, 0));
    ports_column->addWidget(padded(update_ports_button, 5, 9));
    ports_column->addStretch(1);
    ports_column->addWidget(padded(send_button, 5, 0));
    connect(update_ports_button, &QPushButton::clicked, this, [this] { update_ports(); });
    connect(send_button, &QPushButton::clicked, this, &MainWindow::start_work);
    band->addWidget(port_group, 0, Qt::AlignTop | Qt::AlignLeft);

    // Command group: the entry, at the bottom of the band.
    auto* command_group = new QWidget;
    command_group->setObjectName(QStringLiteral("command_group"));
    auto* command_column = column(command_group);
    command_column->setContentsMargins(40, 10, 40, 10);
    command_column->addStretch(1);
    auto* command_label = new QLabel(QStringLiteral("Enter command:"));
    command_label->setObjectName(QStringLiteral("command_label"));
    command_column->addWidget(padded(command_label, 0, 10));
    command_entry_ = new CommandEntry;
    command_entry_->setObjectName(QStringLiteral("command_entry"));
    command_column->addWidget(padded(command_entry_, 3, 0));
    band->addWidget(command_group, 1);

    // Options: the Debug box, the display mode box, the clear buttons and the logo side by side.
    auto* options_group = new QWidget;
    options_group->setObjectName(QStringLiteral("options_group"));
    auto* options = row(options_group, 6);
    options->setContentsMargins(5, 7, 5, 7);

    debug_box_ = new DebugTimingBox;
    connect(debug_box_, &DebugTimingBox::debug_toggled, this, &MainWindow::switch_debug_mode);
    options->addWidget(padded(debug_box_, 3, 0));

    auto* clear_mode_box = new QFrame;
    make_box(*clear_mode_box, "clear_mode_box", 2);
    auto* mode_column = column(clear_mode_box);
    mode_column->setContentsMargins(3, 3, 3, 3);
    display_mode_label_ = new QLabel;
    display_mode_label_->setObjectName(QStringLiteral("display_mode_label"));
    display_mode_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    display_mode_label_->setMinimumWidth(char_width(*display_mode_label_, 8));
    mode_column->addWidget(padded(display_mode_label_, 10, 0));
    mode_column->addStretch(1);
    clear_check_box_ = new QCheckBox(QStringLiteral("Clear"));
    clear_check_box_->setObjectName(QStringLiteral("clear_check_box"));
    clear_check_box_->setFocusPolicy(Qt::NoFocus);
    mode_column->addWidget(padded(clear_check_box_, 10, 5));
    connect(clear_check_box_, &QCheckBox::toggled, this, &MainWindow::show_display_mode);
    show_display_mode();
    options->addWidget(padded(clear_mode_box, 3, 0));

    auto* clear_buttons = new QWidget;
    clear_buttons->setObjectName(QStringLiteral("clear_buttons"));
    auto* clear_column = column(clear_buttons);
    auto* clear_received_button =
        make_button(QStringLiteral("Clear\nReceived"), "clear_received_button", false);
    auto* clear_transmitted_button =
        make_button(QStringLiteral("Clear\nTransmitted"), "clear_transmitted_button", false);
    clear_column->addWidget(padded(clear_received_button, 5, 5));
    clear_column->addStretch(1);
    clear_column->addWidget(padded(clear_transmitted_button, 5, 5));
    connect(clear_received_button, &QPushButton::clicked, this, &MainWindow::clear_received);
    connect(clear_transmitted_button, &QPushButton::clicked, this, &MainWindow::clear_transmitted);
    options->addWidget(padded(clear_buttons, 3, 0));

    auto* logo_group = new QWidget;
    logo_group->setObjectName(QStringLiteral("logo_group"));
    auto* logo_column = column(logo_group);
    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("logo"));
    const QString logo_path = resource_path(QStringLiteral("Quellwave_RGB_820x185.png"));
    const QPixmap drawing(logo_path);
    if (drawing.isNull())
        trace::line({"logo not found:", logo_path});
    else
        logo->setPixmap(
            drawing.scaled(logo_size(dpi_aware_), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    logo->setFixedSize(logo_size(dpi_aware_));
    auto* save_button = make_button(QStringLiteral("Save\nReceived"), "save_button", false);
    logo_column->addWidget(padded(logo, 5, 25));
    logo_column->addStretch(1);
    logo_column->addWidget(padded(save_button, 3, 5));
    connect(save_button, &QPushButton::clicked, this, &MainWindow::save_file);
    options->addWidget(padded(logo_group, 3, 0));

    band->addWidget(options_group, 0, Qt::AlignTop | Qt::AlignLeft);
    return top_band;
}

QWidget* MainWindow::build_work_area()
{
    auto* work_area = new QWidget;
    work_area->setObjectName(QStringLiteral("work_area"));
    auto* work = row(work_area);

    // Side column: port properties, firmware and Transmitted panes, below a fixed gap.
    auto* side_column = new QWidget;
    side_column->setObjectName(QStringLiteral("side_column"));
    auto* left = column(side_column);
    left->setContentsMargins(20, 5, 20, 5);
    left->addSpacing(2 * 17);
    port_properties_pane_ = make_side_pane("port_properties_pane", 4);
    firmware_pane_ = make_side_pane("firmware_pane", 3);
    // The Transmitted pane takes the column's remaining height and scrolls when it holds more.
    transmitted_pane_ = make_side_pane("transmitted_pane", 9);
    transmitted_pane_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    transmitted_pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    left->addWidget(padded(port_properties_pane_, 0, 5));
    left->addWidget(firmware_pane_);
    left->addWidget(padded(transmitted_pane_, 0, 5), 1);
    work->addWidget(side_column);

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

void MainWindow::show_display_mode()
{
    display_mode_label_->setText(display_mode() == DisplayMode::Override
                                     ? QStringLiteral("Received\noverriden")
                                     : QStringLiteral("Received\nadded"));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The program ends: the exchange under way stops and closes its port, nothing waiting runs.
    send_cycle_->stop_all();
    QMainWindow::closeEvent(event);
}

void MainWindow::clear_received()
{
    send_cycle_->then([this] { received_pane_->clear(); });
}

void MainWindow::update_ports()
{
    command_entry_->setFocus();
    list_ports(false);
}

void MainWindow::list_ports(bool at_start)
{
    const DisplayMode mode = display_mode();
    send_cycle_->then([this, at_start, mode](const SendCycle::Done& done) {
        listing_ = PendingListing{services_.line->request_port_list(), at_start, mode, done};
    });
}

void MainWindow::take_port_list(SerialLine::RequestId id, const PortListing& listing)
{
    if (!listing_ || listing_->id != id)
        return;
    const PendingListing finished = *listing_;
    listing_.reset();
    if (!listing.failure.isEmpty()) {
        display_output(finished.mode, listing.failure);
    } else if (finished.at_start) {
        // Start-up selects the first port; with none, the one empty choice.
        port_selector_->addItems(listing.ports.isEmpty() ? QStringList{QString()} : listing.ports);
    } else if (!listing.ports.isEmpty()) {
        port_selector_->clear();
        port_selector_->addItems(listing.ports);
        port_selector_->setCurrentIndex(port_selector_->count() - 1);
        display_output(finished.mode, message::ports_updated);
    } else {
        display_output(finished.mode, message::error_1);
    }
    finished.done();
}

QString MainWindow::selected_port() const
{
    return port_selector_->currentText();
}

bool MainWindow::debug() const
{
    return debug_box_->debug();
}

DisplayMode MainWindow::display_mode() const
{
    return clear_check_box_->isChecked() ? DisplayMode::Override : DisplayMode::Add;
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
    const QString entered = command_entry_->text();
    // The entry is free at once for the next command.
    command_entry_->clear();
    command_entry_->setFocus();
    send_cycle_->send(entered, settings);
}

void MainWindow::record_input(const QString& entered, const InputCheck& check)
{
    // A refused input is recorded as typed, so that Up brings it back to be corrected.
    const QString& recorded =
        check.refused_characters() ? entered : std::get<QString>(check.cleaned);
    if (!recorded.isEmpty())
        recall_.record_sent(recorded);
    QTextCursor cursor(transmitted_pane_->document());
    cursor.insertText(transmitted_line(recorded) + u'\n');
    firmware_pane_->setPlainText(QStringLiteral("commands from firmware: ") +
                                 command_catalogue().fw);
}

void MainWindow::show_port_properties(const QString& properties)
{
    port_properties_pane_->setPlainText(properties);
}

void MainWindow::walk_recall(Qt::Key key)
{
    const RecallList::Step step = key == Qt::Key_Up ? recall_.up() : recall_.down();
    if (step.clear_entry) {
        command_entry_->clear();
        command_entry_->setFocus();
    }
    if (step.put)
        command_entry_->insert(*step.put);
}

void MainWindow::clear_transmitted()
{
    send_cycle_->then([this] {
        transmitted_pane_->clear();
        recall_.clear();
    });
}

void MainWindow::switch_debug_mode(bool on)
{
    if (!on)
        debug_box_->reset_timing();
    debug_box_->set_timing_enabled(on);
    const DisplayMode mode = display_mode();
    send_cycle_->then([this, on, mode] {
        display_output(mode, on ? message::debug_on : message::debug_off);
    });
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

void MainWindow::save_file()
{
    const DisplayMode mode = display_mode();
    send_cycle_->then([this, mode](const SendCycle::Done& done) {
        if (!services_.ask_log_path) {
            done(); // no dialog at all counts as cancelled
            return;
        }
        services_.ask_log_path(this, [this, mode, done](const QString& path) {
            if (!path.isEmpty())
                write_log(path, mode);
            done();
        });
    });
}

void MainWindow::write_log(const QString& path, DisplayMode mode)
{
    if (const std::optional<QString> failure =
            write_log_file(path, received_pane_->text_for_saving())) {
        trace::line({"could not open/create file:", *failure});
        display_output(mode, message::save_failed(*failure));
    }
}

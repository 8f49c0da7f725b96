#include "console/main_window.h"

#include "console/platform.h"
#include "console/seconds_slider.h"
#include "console/trace.h"
#include "serial_link/serial_link.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSlider>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QVBoxLayout* column(QWidget* owner, int spacing = 0)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(QWidget* owner, int spacing = 0)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A frame holding one widget with the given outer spacing around it.
QWidget* padded(QWidget* child, int horizontal, int vertical)
{
    auto* frame = new QWidget;
    auto* layout = column(frame);
    layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
    layout->addWidget(child);
    return frame;
}

// Widths in characters count the digit 0, as a text terminal would.
int char_width(const QWidget& widget, int chars)
{
    return widget.fontMetrics().horizontalAdvance(u'0') * chars;
}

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

QPlainTextEdit* make_pane(const char* name, int lines, int chars)
{
    auto* pane = new QPlainTextEdit;
    pane->setObjectName(QLatin1String(name));
    pane->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pane->setWordWrapMode(QTextOption::WordWrap);
    pane->setTabChangesFocus(true);
    const QFontMetrics metrics = pane->fontMetrics();
    pane->setTabStopDistance(char_width(*pane, 8)); // tab stops every eight characters
    const int frame = 2 * pane->frameWidth() + 2 * int(pane->document()->documentMargin());
    pane->setMinimumWidth(char_width(*pane, chars) + frame);
    pane->setMinimumHeight(metrics.lineSpacing() * lines + frame);
    return pane;
}

QPlainTextEdit* make_side_pane(const char* name, int lines)
{
    QPlainTextEdit* pane = make_pane(name, lines, 14);
    pane->setFrameShape(QFrame::NoFrame); // flat relief
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setFixedWidth(pane->minimumWidth());
    return pane;
}

QFrame* make_box(const char* name, int border_width)
{
    auto* box = new QFrame;
    box->setObjectName(QLatin1String(name));
    box->setFrameShape(QFrame::Box);
    box->setFrameShadow(QFrame::Sunken);
    box->setLineWidth(border_width);
    return box;
}

bool is_console_key(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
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

MainWindow::MainWindow(bool dpi_awa, ConsoleServices services)
    : dpi_awa_(dpi_awa)
    , services_(std::move(services))
{
    link_ = std::make_unique<SerialLink>(
        *services_.facility, services_.pinned_ports,
        [this](const QString& text) { display_output(display_mode(), text); });

    QScreen* screen = QGuiApplication::primaryScreen();
    const WindowGeometry geometry = scaling();
    const double ratio = screen->devicePixelRatio();
    resize(qRound(geometry.w / ratio), qRound(geometry.h / ratio));
    move(qRound(geometry.x0 / ratio), qRound(geometry.y0 / ratio));

    setWindowTitle(QStringLiteral("TAVRO serial console - V5.0"));
    const QString icon_path = resource_path(QStringLiteral("RedPulse.ico"));
    const QIcon icon(icon_path);
    if (icon.isNull())
        trace::line({"window icon not found:", icon_path});
    setWindowIcon(icon);

    build_controls();
    // Listed once the Received pane exists, so that a failed listing can be shown there; the
    // selector then starts with the one empty choice.
    portmenu->addItems(link_->serial_ports().value_or(no_ports));

    // Return, Up and Down act wherever the focus is inside this window.
    qApp->installEventFilter(this);
    e_command->setFocus();
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
}

WindowGeometry MainWindow::scaling() const
{
    return ::scaling(screen_metrics(*QGuiApplication::primaryScreen()), dpi_awa_);
}

void MainWindow::build_controls()
{
    QMenuBar* my_menu = menuBar();
    my_menu->setObjectName(QStringLiteral("my_menu"));
    connect(my_menu->addAction(QStringLiteral("Help")), &QAction::triggered, this,
            &MainWindow::help_menu);
    connect(my_menu->addAction(QStringLiteral("Commands")), &QAction::triggered, this,
            &MainWindow::commands_menu);
    connect(my_menu->addAction(QStringLiteral("About")), &QAction::triggered, this,
            &MainWindow::about_menu);

    auto* central = new QWidget;
    auto* layout = column(central);
    layout->addWidget(build_top_band());
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    layout->addWidget(build_work_area(), 1);
    auto* my_sizegrip = new QSizeGrip(central);
    my_sizegrip->setObjectName(QStringLiteral("my_sizegrip"));
    layout->addWidget(my_sizegrip, 0, Qt::AlignBottom | Qt::AlignRight);
    setCentralWidget(central);
}

QWidget* MainWindow::build_top_band()
{
    auto* f0 = new QWidget;
    f0->setObjectName(QStringLiteral("f0"));
    auto* band = row(f0);
    band->setContentsMargins(10, 10, 10, 10);

    // Port group
    auto* f0_1 = new QWidget;
    f0_1->setObjectName(QStringLiteral("f0_1"));
    auto* ports_column = column(f0_1);
    ports_column->setContentsMargins(15, 12, 15, 12);
    portmenu = new QComboBox;
    portmenu->setObjectName(QStringLiteral("portmenu"));
    portmenu->setFocusPolicy(Qt::NoFocus);
    portmenu->setMinimumContentsLength(10);
    portmenu->setSizeAdjustPolicy(QComboBox::AdjustToContents); // long device paths stay legible
    b_update = make_button(QStringLiteral("Update\n Ports"), "b_update");
    b_send = make_button(QStringLiteral("Send"), "b_send");
    ports_column->addWidget(padded(portmenu, 5, 0));
    ports_column->addWidget(padded(b_update, 5, 9));
    ports_column->addStretch(1);
    ports_column->addWidget(padded(b_send, 5, 0));
    connect(b_update, &QPushButton::clicked, this, [this] { update_ports(); });
    connect(b_send, &QPushButton::clicked, this, &MainWindow::start_work);
    band->addWidget(f0_1, 0, Qt::AlignTop | Qt::AlignLeft);

    // Command group
    auto* f0_2 = new QWidget;
    f0_2->setObjectName(QStringLiteral("f0_2"));
    auto* command_column = column(f0_2);
    command_column->setContentsMargins(40, 10, 40, 10);
    auto* f0_2_1 = new QWidget;
    f0_2_1->setObjectName(QStringLiteral("f0_2_1"));
    command_column->addWidget(f0_2_1, 1);
    auto* f0_2_2 = new QWidget;
    f0_2_2->setObjectName(QStringLiteral("f0_2_2"));
    auto* entry_column = column(f0_2_2);
    l_enter = new QLabel(QStringLiteral("Enter command:"));
    l_enter->setObjectName(QStringLiteral("l_enter"));
    entry_column->addWidget(padded(l_enter, 0, 10));
    e_command = new QLineEdit;
    e_command->setObjectName(QStringLiteral("e_command"));
    e_command->setMinimumWidth(char_width(*e_command, 35));
    entry_column->addWidget(padded(e_command, 3, 0));
    command_column->addWidget(f0_2_2);
    band->addWidget(f0_2, 1);

    // Options group: debug, display mode, clear and logo boxes side by side
    auto* f0_3 = new QWidget;
    f0_3->setObjectName(QStringLiteral("f0_3"));
    auto* options = row(f0_3, 6);
    options->setContentsMargins(5, 7, 5, 7);

    QFrame* f0_3_1 = make_box("f0_3_1", 2);
    auto* debug_column = column(f0_3_1);
    debug_column->setContentsMargins(3, 3, 3, 3);
    auto* f0_3_1_1 = new QWidget;
    f0_3_1_1->setObjectName(QStringLiteral("f0_3_1_1"));
    auto* grid = new QGridLayout(f0_3_1_1);
    grid->setContentsMargins(5, 0, 5, 0);
    grid->setVerticalSpacing(0);
    l_scale = new QLabel(QStringLiteral("timeout 1s"));
    l_scale->setObjectName(QStringLiteral("l_scale"));
    scale = new QSlider(Qt::Horizontal);
    scale->setObjectName(QStringLiteral("scale"));
    l_wscale = new QLabel(QStringLiteral("wait 0.1s"));
    l_wscale->setObjectName(QStringLiteral("l_wscale"));
    wscale = new QSlider(Qt::Horizontal);
    wscale->setObjectName(QStringLiteral("wscale"));
    const struct {
        QSlider* slider;
        double min, max, start;
    } sliders[] = {{scale, 1.0, 9.0, 1.0}, {wscale, 0.1, 9.0, 0.1}};
    for (const auto& s : sliders) {
        s.slider->setRange(qRound(s.min * slider_steps_per_second),
                           qRound(s.max * slider_steps_per_second));
        s.slider->setSingleStep(slider_steps_per_second / 10);
        s.slider->setPageStep(slider_steps_per_second);
        s.slider->setFixedWidth(95);
        set_slider_seconds(*s.slider, s.start);
    }
    grid->addWidget(l_scale, 0, 0);
    grid->addWidget(padded(scale, 5, 0), 1, 0);
    grid->addWidget(l_wscale, 2, 0);
    grid->addWidget(padded(wscale, 10, 0), 3, 0);
    for (QWidget* control : {static_cast<QWidget*>(l_scale), static_cast<QWidget*>(scale),
                             static_cast<QWidget*>(l_wscale), static_cast<QWidget*>(wscale)})
        control->setEnabled(false);
    debug_column->addWidget(f0_3_1_1, 1);
    checkbutton1 = new QCheckBox(QStringLiteral("Debug"));
    checkbutton1->setObjectName(QStringLiteral("checkbutton1"));
    checkbutton1->setFocusPolicy(Qt::NoFocus);
    debug_column->addWidget(padded(checkbutton1, 10, 5));
    connect(scale, &QSlider::valueChanged, this, &MainWindow::timeout_display);
    connect(wscale, &QSlider::valueChanged, this, &MainWindow::wait_display);
    connect(checkbutton1, &QCheckBox::toggled, this, &MainWindow::debug_info);
    options->addWidget(padded(f0_3_1, 3, 0));

    QFrame* f0_3_2 = make_box("f0_3_2", 2);
    auto* mode_column = column(f0_3_2);
    mode_column->setContentsMargins(3, 3, 3, 3);
    description = new QLabel(QStringLiteral("Received\nadded"));
    description->setObjectName(QStringLiteral("description"));
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    description->setMinimumWidth(char_width(*description, 8));
    mode_column->addWidget(padded(description, 10, 0));
    mode_column->addStretch(1);
    checkbutton2 = new QCheckBox(QStringLiteral("Clear"));
    checkbutton2->setObjectName(QStringLiteral("checkbutton2"));
    checkbutton2->setFocusPolicy(Qt::NoFocus);
    mode_column->addWidget(padded(checkbutton2, 10, 5));
    connect(checkbutton2, &QCheckBox::toggled, this, &MainWindow::display_mode_description);
    options->addWidget(padded(f0_3_2, 3, 0));

    auto* f0_3_3 = new QWidget;
    f0_3_3->setObjectName(QStringLiteral("f0_3_3"));
    auto* clear_column = column(f0_3_3);
    b_clear_r = make_button(QStringLiteral("Clear\nReceived"), "b_clear_r", false);
    b_clear_t = make_button(QStringLiteral("Clear\nTransmitted"), "b_clear_t", false);
    clear_column->addWidget(padded(b_clear_r, 5, 5));
    clear_column->addStretch(1);
    clear_column->addWidget(padded(b_clear_t, 5, 5));
    connect(b_clear_r, &QPushButton::clicked, this, &MainWindow::clear_window_r);
    connect(b_clear_t, &QPushButton::clicked, this, &MainWindow::clear_window_t);
    options->addWidget(padded(f0_3_3, 3, 0));

    auto* f0_3_4 = new QWidget;
    f0_3_4->setObjectName(QStringLiteral("f0_3_4"));
    auto* logo_column = column(f0_3_4);
    logo = new QLabel;
    logo->setObjectName(QStringLiteral("logo"));
    const QString logo_path = resource_path(QStringLiteral("Quellwave_RGB_820x185.png"));
    const QPixmap drawing(logo_path);
    if (drawing.isNull())
        trace::line({"logo not found:", logo_path});
    else
        logo->setPixmap(
            drawing.scaled(logo_size(dpi_awa_), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    logo->setFixedSize(logo_size(dpi_awa_));
    b_save = make_button(QStringLiteral("Save\nReceived"), "b_save", false);
    logo_column->addWidget(padded(logo, 5, 25));
    logo_column->addStretch(1);
    logo_column->addWidget(padded(b_save, 3, 5));
    connect(b_save, &QPushButton::clicked, this, &MainWindow::save_file);
    options->addWidget(padded(f0_3_4, 3, 0));

    band->addWidget(f0_3, 0, Qt::AlignTop | Qt::AlignLeft);
    return f0;
}

QWidget* MainWindow::build_work_area()
{
    auto* f1 = new QWidget;
    f1->setObjectName(QStringLiteral("f1"));
    auto* work = row(f1);

    auto* f1_1 = new QWidget;
    f1_1->setObjectName(QStringLiteral("f1_1"));
    auto* left = column(f1_1);
    left->setContentsMargins(20, 5, 20, 5);
    auto* f1_1_1 = new QWidget;
    f1_1_1->setObjectName(QStringLiteral("f1_1_1"));
    f1_1_1->setFixedHeight(2 * 17);
    left->addWidget(f1_1_1);
    text_port = make_side_pane("text_port", 4);
    text_fw = make_side_pane("text_fw", 3);
    text_cmd_history = make_side_pane("text_cmd_history", 9);
    left->addWidget(padded(text_port, 0, 5));
    left->addWidget(text_fw);
    left->addWidget(padded(text_cmd_history, 0, 5), 1);
    work->addWidget(f1_1);

    auto* f1_2 = new QWidget;
    f1_2->setObjectName(QStringLiteral("f1_2"));
    auto* right = column(f1_2);
    right->setContentsMargins(15, 5, 15, 5);
    auto* l_output = new QLabel(QStringLiteral("Received:"));
    l_output->setObjectName(QStringLiteral("l_output"));
    right->addWidget(padded(l_output, 8, 0), 0, Qt::AlignLeft);
    console_text = make_pane("console_text", 20, 150);
    // The pane grows with the window but may shrink below its nominal 150 characters.
    console_text->setMinimumSize(char_width(*console_text, 40),
                                 console_text->fontMetrics().lineSpacing() * 5);
    console_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    right->addWidget(padded(console_text, 10, 0), 1);
    work->addWidget(f1_2, 1);
    return f1;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (widget && widget->window() == this && is_console_key(*key)) {
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
                index(key->key());
            else
                start_work();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::display_output(int a, const QString& text_to_displayed)
{
    trace::line({"text:", text_to_displayed});
    if (a == 0) {
        // Newest on top. An operator who scrolled down to read keeps the same lines in view.
        QScrollBar* bar = console_text->verticalScrollBar();
        const int blocks_before = console_text->blockCount();
        const bool at_top = bar->value() == 0;
        const int kept_value = bar->value();
        QTextCursor cursor(console_text->document());
        cursor.insertText(text_to_displayed + u'\n');
        bar->setValue(at_top ? 0 : kept_value + console_text->blockCount() - blocks_before);
    } else if (a == 1) {
        console_text->setPlainText(text_to_displayed);
    }
}

void MainWindow::display_mode_description()
{
    description->setText(display_mode() == 1 ? QStringLiteral("Received\noverriden")
                                             : QStringLiteral("Received\nadded"));
}

void MainWindow::clear_window_r()
{
    console_text->clear();
}

QString MainWindow::selected_option() const
{
    return portmenu->currentText();
}

int MainWindow::debug() const
{
    return checkbutton1->isChecked() ? 1 : 0;
}

int MainWindow::display_mode() const
{
    return checkbutton2->isChecked() ? 1 : 0;
}

double MainWindow::timeout_var() const
{
    return slider_seconds(*scale);
}

double MainWindow::wait_var() const
{
    return slider_seconds(*wscale);
}

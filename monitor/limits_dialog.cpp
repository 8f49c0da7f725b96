/*
 * Edits alarm limits and set/actual pairs in two tables, which hold the working copy as text.
 * show_settings fills them from an AlarmSettings, and edited() reads them back, with the first
 * problem it finds. OK and Save both go through edited() and stop at a problem; OK then emits
 * applied, while Save writes a file and leaves the dialog open. Loading replaces the contents of
 * both tables but applies nothing until OK. Outcomes other than a successful OK are told in the
 * status line.
 */
#include "monitor/limits_dialog.h"

#include "commands/command_list.h"
#include "monitor_view/dialog_folders.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Columns 0 to 3 have no names here: they are filled and read by index through limit_kinds, whose
// order must match the first four headers given in the constructor.
enum LimitsColumn { Deadband = 4, Delay = 5, LimitsColumns = 6 };
enum PairsColumn { SetQuery, ActualQuery, Tolerance, Settle, PairDelay, PairsColumns };

// The C locale writes a decimal point whatever the system's language, and cell_number reads with
// the same one. Twelve significant digits keep 0.1 as "0.1"; a value with more digits, such as
// 1/3, comes back as 0.333333333333.
QString number_cell(double value)
{
    return QLocale::c().toString(value, 'g', 12);
}

QString seconds_cell(std::chrono::milliseconds time)
{
    // Dividing by 1000.0 and not 1000 keeps the fraction: 1500 ms shows as 1.5.
    return number_cell(time.count() / 1000.0);
}

// A cell's number; nullopt when empty; `ok` false when it holds no number.
std::optional<double> cell_number(const QTableWidget& table, int row, int column, bool& ok)
{
    // A cell that was never filled has no item at all, which counts as empty.
    const QTableWidgetItem* item = table.item(row, column);
    const QString text = item ? item->text().trimmed() : QString();
    if (text.isEmpty())
        return std::nullopt;
    bool parsed = false;
    const double value = QLocale::c().toDouble(text, &parsed);
    // The flag is only ever cleared, so a caller sets it true once and passes it through a whole
    // row; one bad cell marks the row, and an empty cell leaves the flag as it was.
    ok = ok && parsed;
    return parsed ? std::optional(value) : std::nullopt;
}

QString cell_text(const QTableWidget& table, int row, int column)
{
    const QTableWidgetItem* item = table.item(row, column);
    return item ? item->text().trimmed() : QString();
}

void set_cell(QTableWidget& table, int row, int column, const QString& text)
{
    // The table owns the new item and deletes the one it replaces.
    table.setItem(row, column, new QTableWidgetItem(text));
}

QTableWidget* make_table(const char* name, const QStringList& headers)
{
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()));
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return table;
}

} // namespace

// The tables, the status label and the buttons are made without a parent; they become the dialog's
// children when its layout takes them.
LimitsDialog::LimitsDialog(const AlarmSettings& settings, const QStringList& queries,
                           QWidget* parent)
    : QDialog(parent)
    , queries_(queries)
    , limits_table_(
          make_table("limits_table", {QStringLiteral("Low alarm"), QStringLiteral("Low warning"),
                                      QStringLiteral("High warning"), QStringLiteral("High alarm"),
                                      QStringLiteral("Deadband"), QStringLiteral("Delay (s)")}))
    , pairs_table_(
          make_table("pairs_table", {QStringLiteral("Set query"), QStringLiteral("Actual query"),
                                     QStringLiteral("Tolerance"), QStringLiteral("Settle (s)"),
                                     QStringLiteral("Delay (s)")}))
    , status_(new QLabel)
{
    setObjectName(QStringLiteral("limits_dialog"));
    setWindowTitle(QStringLiteral("Limits and pairs"));
    status_->setObjectName(QStringLiteral("limits_status"));
    status_->setWordWrap(true);
    // Messages can carry file paths and names typed into cells; as plain text, a "<" in them is
    // shown and not read as markup.
    status_->setTextFormat(Qt::PlainText);

    auto* add_pair_button = new QPushButton(QStringLiteral("Add &pair"));
    add_pair_button->setObjectName(QStringLiteral("add_pair_button"));
    auto* remove_pair_button = new QPushButton(QStringLiteral("&Remove pair"));
    remove_pair_button->setObjectName(QStringLiteral("remove_pair_button"));
    auto* load_button = new QPushButton(QStringLiteral("&Load limits…"));
    load_button->setObjectName(QStringLiteral("load_limits_button"));
    auto* save_button = new QPushButton(QStringLiteral("&Save limits…"));
    save_button->setObjectName(QStringLiteral("save_limits_button"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->addButton(load_button, QDialogButtonBox::ActionRole);
    buttons->addButton(save_button, QDialogButtonBox::ActionRole);

    auto* pair_buttons = new QHBoxLayout;
    pair_buttons->addWidget(add_pair_button);
    pair_buttons->addWidget(remove_pair_button);
    pair_buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Limits of each reading (empty: none)")));
    layout->addWidget(limits_table_, 2);
    layout->addWidget(new QLabel(QStringLiteral("Pairs: set against actual")));
    layout->addWidget(pairs_table_, 1);
    layout->addLayout(pair_buttons);
    layout->addWidget(status_);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &LimitsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LimitsDialog::reject);
    connect(add_pair_button, &QPushButton::clicked, this, [this] { add_pair(); });
    connect(remove_pair_button, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 while no cell is current, and then there is nothing to remove.
        if (pairs_table_->currentRow() >= 0)
            pairs_table_->removeRow(pairs_table_->currentRow());
    });
    // The file dialogs are opened, not run: the window's thread never waits in a loop of its own.
    connect(load_button, &QPushButton::clicked, this, [this] {
        auto* chooser =
            new QFileDialog(this, QStringLiteral("Load limits"), dialog_folder(DialogFiles::Limits),
                            QStringLiteral("Limits (*.json);;All files (*)"));
        // Each click makes a new chooser, which deletes itself on closing; otherwise they would
        // pile up as children of the dialog.
        chooser->setAttribute(Qt::WA_DeleteOnClose);
        chooser->setFileMode(QFileDialog::ExistingFile);
        // fileSelected comes only when a file is accepted, so cancelling leaves both the tables
        // and the kept folder unchanged.
        connect(chooser, &QFileDialog::fileSelected, this, [this](const QString& path) {
            keep_dialog_folder(DialogFiles::Limits, path);
            load_file(path);
        });
        chooser->open();
    });
    connect(save_button, &QPushButton::clicked, this, [this] {
        auto* chooser =
            new QFileDialog(this, QStringLiteral("Save limits"), dialog_folder(DialogFiles::Limits),
                            QStringLiteral("Limits (*.json);;All files (*)"));
        chooser->setAttribute(Qt::WA_DeleteOnClose);
        chooser->setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an ending gets one: "bench" is saved as "bench.json".
        chooser->setDefaultSuffix(QStringLiteral("json"));
        connect(chooser, &QFileDialog::fileSelected, this, [this](const QString& path) {
            keep_dialog_folder(DialogFiles::Limits, path);
            save_file(path);
        });
        chooser->open();
    });
    show_settings(settings);
    tell({}, false);
    // Wide enough to show every column of the limits, where the screen has room.
    const QHeaderView& columns = *limits_table_->horizontalHeader();
    // Measured after show_settings, because the columns size themselves to their contents and
    // empty ones would come out too narrow.
    const int wanted = limits_table_->verticalHeader()->sizeHint().width() + columns.length() +
                       limits_table_->verticalScrollBar()->sizeHint().width() +
                       2 * limits_table_->frameWidth();
    // The parent's screen counts where there is one. On a screen with 1000 pixels available, a
    // wanted width of 1100 is held to 900.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    limits_table_->setMinimumWidth(
        screen ? std::min(wanted, screen->availableGeometry().width() * 9 / 10) : wanted);
}

void LimitsDialog::show_settings(const AlarmSettings& settings)
{
    // Limits for a query outside queries_ get a row of their own at the end, so that OK or Save
    // does not drop them. With queries A and B and limits for B and C, the rows are A, B, C.
    QStringList rows = queries_;
    for (const auto& [query, limits] : settings.limits)
        if (!rows.contains(query))
            rows.append(query);
    // Going through zero rows discards the old items and row labels before the new ones are set.
    limits_table_->setRowCount(0);
    limits_table_->setRowCount(static_cast<int>(rows.size()));
    limits_table_->setVerticalHeaderLabels(rows);
    for (int row = 0; row < rows.size(); ++row) {
        const auto found = settings.limits.find(rows[row]);
        const Limits limits = found == settings.limits.end() ? Limits{} : found->second;
        for (int column = 0; column < 4; ++column) {
            const std::optional<double> value = limits.limit(limit_kinds[column]);
            set_cell(*limits_table_, row, column, value ? number_cell(*value) : QString());
        }
        // A query without limits shows empty cells here and not a default number; edited() reads
        // an empty deadband or delay as 0.
        set_cell(*limits_table_, row, Deadband,
                 found == settings.limits.end() ? QString() : number_cell(limits.deadband));
        set_cell(*limits_table_, row, Delay,
                 found == settings.limits.end() ? QString() : seconds_cell(limits.delay));
    }
    pairs_table_->setRowCount(0);
    for (const Pair& pair : settings.pairs)
        add_pair(pair);
}

void LimitsDialog::add_pair(const Pair& pair)
{
    const int row = pairs_table_->rowCount();
    pairs_table_->insertRow(row);
    set_cell(*pairs_table_, row, SetQuery, pair.set_query);
    set_cell(*pairs_table_, row, ActualQuery, pair.actual_query);
    set_cell(*pairs_table_, row, Tolerance, number_cell(pair.tolerance));
    set_cell(*pairs_table_, row, Settle, seconds_cell(pair.settle_time));
    set_cell(*pairs_table_, row, PairDelay, seconds_cell(pair.delay));
}

// Reads both tables afresh on every call. The settings are filled in even when a row is wrong, so
// a caller must look at problem before it uses them.
LimitsDialog::Edited LimitsDialog::edited() const
{
    Edited edited;
    // Rounds to the nearest millisecond: 0.25 s becomes 250 ms, and 1.0004 s becomes 1000 ms.
    const auto to_ms = [](double seconds) {
        return std::chrono::milliseconds(qRound64(seconds * 1000));
    };
    for (int row = 0; row < limits_table_->rowCount(); ++row) {
        // The row's label is the only record of its query. show_settings labels every row it
        // makes, so the header item is there.
        const QString query = limits_table_->verticalHeaderItem(row)->text();
        bool ok = true;
        Limits limits;
        for (int column = 0; column < 4; ++column)
            limits.set_limit(limit_kinds[column], cell_number(*limits_table_, row, column, ok));
        limits.deadband = cell_number(*limits_table_, row, Deadband, ok).value_or(0);
        limits.delay = to_ms(cell_number(*limits_table_, row, Delay, ok).value_or(0));
        // A cell that does not parse has already become an absent limit or a 0 above; this message
        // keeps that substitute from being accepted.
        QString problem = ok ? limits_problem(limits) : QStringLiteral("a cell holds no number");
        // Only the first problem is kept, so the operator is told of the topmost bad row, and of
        // limits before pairs.
        if (!problem.isEmpty() && edited.problem.isEmpty())
            edited.problem = query + QStringLiteral(": ") + problem;
        // A row for which any() is false gets no entry, and a deadband or delay typed there goes
        // with it.
        if (limits.any())
            edited.settings.limits[query] = limits;
    }
    // The table alone decides the pairs, so an emptied table gives none.
    edited.settings.pairs.clear();
    const QStringList& known = command_catalogue().queries;
    for (int row = 0; row < pairs_table_->rowCount(); ++row) {
        Pair pair;
        pair.set_query = cell_text(*pairs_table_, row, SetQuery);
        pair.actual_query = cell_text(*pairs_table_, row, ActualQuery);
        bool ok = true;
        // An empty tolerance becomes -1 and fails the check for negative numbers below, so it must
        // be filled in; an empty settle time or delay simply means 0.
        pair.tolerance = cell_number(*pairs_table_, row, Tolerance, ok).value_or(-1);
        pair.settle_time = to_ms(cell_number(*pairs_table_, row, Settle, ok).value_or(0));
        pair.delay = to_ms(cell_number(*pairs_table_, row, PairDelay, ok).value_or(0));
        QString problem;
        if (!known.contains(pair.set_query) || !known.contains(pair.actual_query))
            problem = QStringLiteral("each query must be one of the controller's");
        else if (!ok || pair.tolerance < 0 || pair.settle_time.count() < 0 ||
                 pair.delay.count() < 0)
            problem =
                QStringLiteral("tolerance, settle time and delay must be numbers, not negative");
        // Counted from one, as the table numbers its own rows.
        if (!problem.isEmpty() && edited.problem.isEmpty())
            edited.problem = QStringLiteral("pair %1: %2").arg(row + 1).arg(problem);
        edited.settings.pairs.push_back(pair);
    }
    return edited;
}

bool LimitsDialog::load_file(const QString& path)
{
    const LimitsRead read = read_limits_file(path);
    // A file that cannot be read leaves the tables, and whatever was typed in them, as they are.
    if (!read.settings) {
        tell(read.error, true);
        return false;
    }
    show_settings(*read.settings);
    tell(QStringLiteral("Loaded %1").arg(QDir::toNativeSeparators(path)), false);
    return true;
}

bool LimitsDialog::save_file(const QString& path)
{
    // Saves what the tables show now, not the settings the dialog was opened with or last applied.
    const Edited now = edited();
    if (!now.problem.isEmpty()) {
        tell(now.problem, true);
        return false;
    }
    if (const std::optional<QString> failure = write_limits_file(path, now.settings)) {
        tell(*failure, true);
        return false;
    }
    tell(QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(path)), false);
    return true;
}

void LimitsDialog::tell(const QString& text, bool failed)
{
    status_->setText(text);
    // With no message the label is hidden and gives its room back to the tables.
    status_->setVisible(!text.isEmpty());
    status_->setStyleSheet(failed ? QStringLiteral("color: #b3261e;") : QString());
}

void LimitsDialog::accept()
{
    const Edited now = edited();
    // Returning without QDialog::accept keeps the dialog open with the edits in place, so the
    // operator can correct the cell that is named.
    if (!now.problem.isEmpty()) {
        tell(now.problem, true);
        return;
    }
    emit applied(now.settings);
    QDialog::accept();
}

/*
 * Shows one query's value with its name, unit, age, statistics and severity, and lets the operator
 * rename it in place. show() compares the new state with the last one shown and returns early when
 * they are equal, so the labels and that remembered state must agree from construction on. A
 * double-click on the name and the context menu both lead to start_rename(), which lays an editor
 * over the name. The editor pointer is set only while a rename is open: Enter ends it and may emit
 * renamed(), Escape or a loss of focus drops it.
 */
#include "monitor/readout.h"

#include "monitor/plain_label.h"
#include "monitor/severity_style.h"
#include "monitor/style_flag.h"
#include "monitoring/query_names.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

Readout::Readout(const QString& query, const QString& name)
    : query_(query)
    , name_label_(make_label("readout_name"))
    , value_label_(make_label("readout_value"))
    , unit_label_(make_label("readout_unit"))
    , age_label_(make_label("readout_age"))
    , stale_label_(make_label("readout_stale"))
    , statistics_label_(make_label("readout_statistics"))
    , severity_icon_(make_label("readout_severity_icon"))
    , severity_label_(make_label("readout_severity"))
{
    setObjectName(QStringLiteral("readout"));
    setAccessibleName(query);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setVerticalSpacing(2);
    name_label_->setText(name);
    name_label_->setToolTip(QStringLiteral("Double-click to rename"));
    // A QLabel has no signal for a double-click, so eventFilter() watches for it.
    name_label_->installEventFilter(this);
    auto* query_label = make_label("readout_query");
    query_label->setText(query);
    // A long name wraps rather than widening every readout of the flow.
    name_label_->setWordWrap(true);
    auto* title = new QHBoxLayout;
    title->addWidget(name_label_, 1);
    severity_icon_->hide();
    severity_label_->hide();
    title->addWidget(query_label, 0, Qt::AlignRight | Qt::AlignTop);
    auto* age_line = new QHBoxLayout;
    age_line->addWidget(age_label_, 1);
    // Beside the value's age: the readout keeps its height as the severity comes and goes.
    age_line->addWidget(severity_icon_, 0, Qt::AlignTop);
    age_line->addWidget(severity_label_, 0, Qt::AlignTop);
    age_line->addWidget(stale_label_, 0, Qt::AlignTop);
    stale_label_->setText(QStringLiteral("stale"));
    stale_label_->setContentsMargins(6, 0, 0, 0); // apart from the severity's word before it
    stale_label_->hide();
    layout->addLayout(title, 0, 0, 1, 2);
    layout->addWidget(value_label_, 1, 0, Qt::AlignLeft | Qt::AlignBaseline);
    layout->addWidget(unit_label_, 1, 1, Qt::AlignLeft | Qt::AlignBaseline);
    layout->addLayout(age_line, 2, 0, 1, 2);
    layout->addWidget(statistics_label_, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(4, 1); // in a row of higher readouts, the lines stay at the top
    for (QLabel* label : {value_label_, age_label_, statistics_label_})
        label->setWordWrap(true);
    // Puts the default state on the labels; show() would return early for an equal state and leave
    // them blank.
    value_label_->setText(shown_.value);
    age_label_->setText(shown_.age);
    setAccessibleDescription(shown_.description);
}

// The width comes from a sample statistics text, not from the current content, so changing values
// do not change it. A sample 120 wide with no frame margin and the layout's 8 on either side gives
// 136. The height is the layout's own.
QSize Readout::sizeHint() const
{
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    const int width = margins.left() + margins.right() +
                      statistics_label_->fontMetrics().horizontalAdvance(
                          QStringLiteral("min\u00a0000.0  max\u00a0000.0"));
    return {width, QFrame::sizeHint().height()};
}

void Readout::show(const ReadoutState& state)
{
    if (state == shown_)
        return;
    set_style_flag(*value_label_, "failed", state.failed);
    set_style_flag(*value_label_, "unparsed", state.unparsed);
    value_label_->setText(state.value);
    unit_label_->setText(state.unit);
    age_label_->setText(state.age);
    set_style_flag(*age_label_, "stale", state.age_stale);
    for (QLabel* label : {name_label_, value_label_, unit_label_})
        set_style_flag(*label, "stale", state.stale);
    stale_label_->setVisible(state.stale);
    statistics_label_->setText(state.statistics);
    // Compares with the state shown before, which is why shown_ is assigned at the very end.
    if (state.severity != shown_.severity) {
        const Severity severity = state.severity;
        const bool marked = severity != Severity::Normal;
        const int icon_size = severity_label_->fontMetrics().height();
        severity_icon_->setPixmap(marked ? severity_icon(severity, *style()).pixmap(icon_size)
                                         : QPixmap());
        // Keeps what follows the first space of the mark, as the icon stands beside it: "! High"
        // would leave "High".
        severity_label_->setText(severity_mark(severity).section(u' ', 1));
        severity_label_->setStyleSheet(marked ? QStringLiteral("color: %1; font-weight: 700;")
                                                    .arg(severity_colour(severity).name())
                                              : QString());
        severity_icon_->setVisible(marked);
        severity_label_->setVisible(marked);
        setStyleSheet(severity_frame_style(severity, objectName()));
    }
    // Left alone when unchanged, since setting it can notify assistive tools.
    if (state.description != shown_.description)
        setAccessibleDescription(state.description);
    shown_ = state;
}

QString Readout::name() const
{
    return name_label_->text();
}

// Does not emit renamed(), so a name set from outside is not reported back as the operator's. An
// open editor keeps its text.
void Readout::set_name(const QString& name)
{
    name_label_->setText(name);
}

void Readout::start_rename()
{
    // A second request while an editor is open leaves that editor and its text as they are.
    if (name_editor_)
        return;
    name_editor_ = new QLineEdit(name_label_->text(), this);
    name_editor_->setObjectName(QStringLiteral("readout_name_editor"));
    name_editor_->setAccessibleName(QStringLiteral("Name of ") + query_);
    name_editor_->setMaxLength(int(readout_name_length_max));
    // Placed over the label outside the layout, so nothing moves. It reaches 2 pixels past the
    // label on the other sides and 60 to the right: a label at x 8 and 100 wide gets an editor at
    // x 6, 162 wide.
    name_editor_->setGeometry(name_label_->geometry().adjusted(-2, -2, 60, 2));
    name_editor_->selectAll();
    name_editor_->installEventFilter(this);
    connect(name_editor_, &QLineEdit::returnPressed, this, [this] {
        // The pointer is cleared first, so a focus loss as the editor goes away no longer counts
        // as a cancel. Deletion waits because this runs in the editor's own signal.
        QLineEdit* editor = std::exchange(name_editor_, nullptr);
        const QString name = editor->text().trimmed();
        editor->deleteLater();
        // A name of blanks alone, or one equal to the present name after trimming, closes the
        // editor without a signal.
        if (name.isEmpty() || name == name_label_->text())
            return;
        name_label_->setText(name);
        emit renamed(query_, name);
    });
    // A child added to a visible parent stays hidden until shown, and it needs to be visible to
    // take the focus.
    name_editor_->show();
    name_editor_->setFocus();
}

bool Readout::eventFilter(QObject* watched, QEvent* event)
{
    // The double-click is consumed here and goes no further.
    if (watched == name_label_ && event->type() == QEvent::MouseButtonDblClick) {
        start_rename();
        return true;
    }
    if (name_editor_ && watched == name_editor_) {
        const bool escape = event->type() == QEvent::KeyPress &&
                            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        if (escape || event->type() == QEvent::FocusOut) {
            // Clearing the pointer before the deletion keeps a later focus event from ending the
            // same editor twice.
            std::exchange(name_editor_, nullptr)->deleteLater();
            // Escape is swallowed, so it does not also act on a window around the readout; a focus
            // loss is passed on, as the editor has to handle it itself.
            return escape;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void Readout::contextMenuEvent(QContextMenuEvent* event)
{
    // popup() returns at once, so the menu lives on the heap and deletes itself when closed.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Rename\u2026"), this, &Readout::start_rename);
    menu->popup(event->globalPos());
}

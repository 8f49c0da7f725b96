/*
 * Turns the text of a sequence file into checked steps and works out how long those steps take.
 * parse_sequence cleans each line, has it parsed according to its opening words, and turns a
 * Refusal thrown at any depth into that line's error, so a single pass reports on all the lines. A
 * Sequence is handed over only if no line was refused. The estimates need nothing but parsed steps
 * and known values: they carry each setting's value from step to step, which gives a later ramp
 * its starting point.
 */
#include "sequence/sequence_file.h"

#include "base/messages.h"
#include "commands/command_list.h"
#include "commands/input_check.h"

#include <QLocale>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// A step's words that a parse error names the reason of.
struct Refusal {
    QString reason;
};

// The C locale keeps the decimal sign a point whatever the machine's language is. Words such as
// "inf" and "nan" can convert successfully, so the finite check is what keeps them out of
// thresholds, rates and durations.
std::optional<double> number_of(const QString& word)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(word, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double need_number(const QString& word)
{
    const std::optional<double> value = number_of(word);
    if (!value)
        throw Refusal{message::sequence_bad_number};
    return *value;
}

double need_positive(const QString& word)
{
    const double value = need_number(word);
    if (value <= 0)
        throw Refusal{message::sequence_positive};
    return value;
}

// The seconds one unit of `unit` lasts: s, min or h.
std::optional<double> unit_seconds(const QString& unit)
{
    if (unit == u"s")
        return 1;
    if (unit == u"min")
        return 60;
    if (unit == u"h")
        return 3600;
    return std::nullopt;
}

// The words of a step, read from the front.
class Words {
public:
    // Skipping empty parts makes a run of blanks count as one separator. Only blanks separate
    // words here, so tabs must have been replaced before.
    explicit Words(const QString& text)
        : words_(text.split(u' ', Qt::SkipEmptyParts))
    {
    }
    bool done() const { return next_ >= words_.size(); }
    // The caller passes the reason to give if the text ends here, so the error names what was
    // expected at this place in the step.
    QString take(const QString& missing)
    {
        if (done())
            throw Refusal{missing};
        return words_[next_++];
    }
    bool take_if(QStringView word)
    {
        if (done() || words_[next_] != word)
            return false;
        ++next_;
        return true;
    }
    // The number and its unit are two words: "30 s" is taken and "30s" is refused. Zero is
    // allowed, a negative count is not.
    std::chrono::milliseconds take_duration()
    {
        const std::optional<double> count = number_of(take(message::sequence_bad_duration));
        const std::optional<double> unit = unit_seconds(take(message::sequence_bad_duration));
        if (!count || !unit || *count < 0)
            throw Refusal{message::sequence_bad_duration};
        // "0.5 min" gives 0.5 * 60 * 1000 = 30000 ms; rounding keeps fractions from being cut down
        // by a millisecond.
        return std::chrono::milliseconds(std::llround(*count * *unit * 1000));
    }
    void end()
    {
        if (!done())
            throw Refusal{message::sequence_unexpected};
    }

private:
    QStringList words_;
    qsizetype next_ = 0;
};

QString need_query(const QString& query, const CommandCatalogue& catalogue)
{
    if (!catalogue.answers_in_one_line(query))
        throw Refusal{message::sequence_not_a_query};
    return query;
}

// A setting the ramp may drive: one the catalogue takes, read back with its query.
QString need_ramp_setting(const QString& name, const CommandCatalogue& catalogue)
{
    // A ramp step never gets laser_on set, so a ramp of the laser setting would switch the laser
    // on without being listed by laser_on_steps().
    if (name == laser_setting)
        throw Refusal{message::sequence_ramp_laser};
    if (!catalogue.settings.contains(name + u'=') || !catalogue.queries.contains(name + u'?'))
        throw Refusal{message::sequence_not_a_setting};
    return name;
}

// "ld=" anywhere, with a value other than 0: the catalogue takes a setting that contains it.
bool switches_laser_on(const QString& command)
{
    const qsizetype at = command.indexOf(laser_setting + u'=');
    if (at < 0)
        return false;
    // A value that cannot be read as a number counts as switching on, so doubt leads to asking for
    // permission: "ld=0" and "ld=0.0" are off, "ld=1" and "ld=x" are on.
    const std::optional<double> value = number_of(command.mid(at + laser_setting.size() + 1));
    return !value || *value != 0;
}

// Checks the text as input outside Debug mode and keeps what the check says to send, not the text
// as typed. For "te=28" the step gets read_back "te?" and set_text "28"; for a query both stay
// empty.
SequenceStep command_step(const QString& text, const CommandCatalogue& catalogue)
{
    const InputCheck check = check_input(text, false, catalogue);
    if (!check.accepted()) {
        // Debug mode takes any input; outside it, only its control characters stop this one.
        const bool debug_only =
            check.refused_characters() && check_input(text, true, catalogue).accepted();
        throw Refusal{debug_only ? message::sequence_debug_only : message::sequence_not_a_command};
    }
    SequenceStep step;
    step.kind = StepKind::Command;
    step.command = check.to_send;
    step.laser_on = switches_laser_on(step.command);
    if (check.acceptance.verdict == Acceptance::Setting) {
        // Without a name there is no query to form, so such a setting is kept with no read-back.
        if (const QString name = setting_name(step.command, catalogue); !name.isEmpty()) {
            step.read_back = name + u'?';
            step.set_text = step.command.mid(step.command.indexOf(u'=') + 1).trimmed();
        }
    }
    return step;
}

// Reads the fixed part in order, then "for" and "timeout" in either order; if one is repeated, the
// last counts. Without "for" the duration stays 0.
SequenceStep wait_until_step(Words& words, const CommandCatalogue& catalogue)
{
    SequenceStep step;
    step.kind = StepKind::WaitUntil;
    step.query = need_query(words.take(message::sequence_wait_until_form), catalogue);
    const QString side = words.take(message::sequence_wait_until_form);
    if (side != u"below" && side != u"above")
        throw Refusal{message::sequence_wait_until_form};
    step.above = side == u"above";
    step.value = need_number(words.take(message::sequence_wait_until_form));
    // A flag is needed because "timeout 0 s" is a valid duration and could not be told from a
    // missing timeout by its value.
    bool timeout = false;
    while (!words.done()) {
        if (words.take_if(u"for")) {
            step.duration = words.take_duration();
        } else if (words.take_if(u"timeout")) {
            step.timeout = words.take_duration();
            timeout = true;
        } else {
            // Words remain whenever the loop runs, so this call throws here; it is what stops an
            // unknown word from looping forever.
            words.end();
        }
    }
    if (!timeout)
        throw Refusal{message::sequence_timeout_needed};
    return step;
}

SequenceStep ramp_step(Words& words, const CommandCatalogue& catalogue)
{
    SequenceStep step;
    step.kind = StepKind::Ramp;
    step.setting = need_ramp_setting(words.take(message::sequence_ramp_form), catalogue);
    if (!words.take_if(u"to"))
        throw Refusal{message::sequence_ramp_form};
    step.value = need_number(words.take(message::sequence_ramp_form));
    if (!words.take_if(u"at"))
        throw Refusal{message::sequence_ramp_rate};
    // A rate above zero is what lets ramp_duration divide by it.
    const double rate = need_positive(words.take(message::sequence_ramp_rate));
    if (!words.take_if(u"per"))
        throw Refusal{message::sequence_ramp_rate};
    const std::optional<double> per = unit_seconds(words.take(message::sequence_ramp_rate));
    if (!per)
        throw Refusal{message::sequence_ramp_rate};
    // "0.5 per min" becomes 0.5 / 60, about 0.00833 per second. The unit is a bare word, so "per 2
    // min" is refused.
    step.rate_per_s = rate / *per;
    step.step =
        words.take_if(u"step") ? need_positive(words.take(message::sequence_bad_number)) : 0.1;
    words.end();
    return step;
}

SequenceStep settle_step(Words& words, const CommandCatalogue& catalogue)
{
    SequenceStep step;
    step.kind = StepKind::Settle;
    step.query = need_query(words.take(message::sequence_settle_form), catalogue);
    if (!words.take_if(u"to"))
        throw Refusal{message::sequence_settle_form};
    // The target is tried as a number first; anything else must be a query of the catalogue. An
    // empty target_query therefore means that the value holds the target.
    const QString target = words.take(message::sequence_settle_form);
    if (const std::optional<double> value = number_of(target))
        step.value = *value;
    else
        step.target_query = need_query(target, catalogue);
    // These defaults stand unless an option below replaces them, so a settle, unlike a wait until,
    // may leave out its timeout.
    step.tolerance = 0.1;
    step.duration = 10s;
    step.timeout = 10min;
    while (!words.done()) {
        if (words.take_if(u"within"))
            step.tolerance = need_number(words.take(message::sequence_bad_number));
        else if (words.take_if(u"for"))
            step.duration = words.take_duration();
        else if (words.take_if(u"timeout"))
            step.timeout = words.take_duration();
        else
            words.end();
    }
    // A tolerance of 0 is accepted.
    if (step.tolerance < 0)
        throw Refusal{message::sequence_bad_number};
    return step;
}

// The first word picks the parser, so the step words take precedence over any command that starts
// with the same word. What matches none of them must pass as a command.
SequenceStep parse_step(const QString& text, const CommandCatalogue& catalogue)
{
    Words words(text);
    const QString first = words.take(message::sequence_not_a_command);
    if (first == u"log") {
        SequenceStep step;
        step.kind = StepKind::Log;
        // Taken from the text rather than from the words, so runs of blanks inside the message are
        // kept.
        step.log_text = text.mid(first.size()).trimmed();
        if (step.log_text.isEmpty())
            throw Refusal{message::sequence_log_text};
        return step;
    }
    if (first == u"wait") {
        if (words.take_if(u"until"))
            return wait_until_step(words, catalogue);
        SequenceStep step;
        step.kind = StepKind::Wait;
        step.duration = words.take_duration();
        words.end();
        return step;
    }
    if (first == u"ramp")
        return ramp_step(words, catalogue);
    if (first == u"settle")
        return settle_step(words, catalogue);
    // The whole text goes on, not just the first word, since a command may contain blanks.
    return command_step(text, catalogue);
}

// Goes straight to command_step, so "on abort: wait 30 s" is not read as a wait. Refusing laser-on
// commands here also means that laser_on_steps() need not look at the on abort list.
SequenceStep on_abort_step(const QString& command, const CommandCatalogue& catalogue)
{
    SequenceStep step = command_step(command, catalogue);
    if (step.laser_on)
        throw Refusal{message::sequence_abort_laser_on};
    if (catalogue.queries.contains(step.command))
        throw Refusal{message::sequence_abort_setting};
    return step;
}

} // namespace

QList<SequenceStep> Sequence::laser_on_steps() const
{
    QList<SequenceStep> laser_on;
    for (const SequenceStep& step : steps)
        if (step.laser_on)
            laser_on.append(step);
    return laser_on;
}

SequenceParse parse_sequence(const QString& text, const QString& file_name,
                             const CommandCatalogue& catalogue)
{
    static const QString on_abort = QStringLiteral("on abort:");
    SequenceParse parse;
    Sequence sequence;
    sequence.name = file_name;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Comments are cut before anything is parsed, so a log text cannot contain "#".
        if (const qsizetype comment = line.indexOf(u'#'); comment >= 0)
            line.truncate(comment);
        // Words splits at blanks only, and the trim below also drops the carriage return of files
        // with CRLF line ends.
        line.replace(u'\t', u' ');
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Blank and comment lines are counted too, so the number matches the file as an editor
        // shows it.
        const int number = int(i + 1);
        // Caught inside the loop so that the lines after a bad one are still checked. A line gives
        // at most one error, its first.
        try {
            const bool aborting = line.startsWith(on_abort);
            SequenceStep step = aborting
                                    ? on_abort_step(line.mid(on_abort.size()).trimmed(), catalogue)
                                    : parse_step(line, catalogue);
            step.line = number;
            step.text = line;
            (aborting ? sequence.on_abort : sequence.steps).append(std::move(step));
        } catch (const Refusal& refusal) {
            parse.errors.append(message::sequence_error(file_name, number, refusal.reason, line));
        }
    }
    // A text with nothing but comments has no errors and gives a sequence without steps.
    if (parse.errors.isEmpty())
        parse.sequence = std::move(sequence);
    return parse;
}

// Once one part is only a lower bound, the sum stays one.
StepEstimate& StepEstimate::operator+=(const StepEstimate& other)
{
    duration += other.duration;
    at_least = at_least || other.at_least;
    return *this;
}

// From 28 to 30 at 0.5 per min takes 2 / 0.00833 = 240 s. The absolute difference makes a ramp
// down take as long as the same ramp up.
std::chrono::milliseconds ramp_duration(const SequenceStep& ramp, double from)
{
    return std::chrono::milliseconds(
        std::llround(std::abs(ramp.value - from) / ramp.rate_per_s * 1000));
}

// For a condition the hold time is the least it can take; its timeout plays no part. Commands and
// logs count as no time, and exactly so.
StepEstimate estimate_step(const SequenceStep& step, std::optional<double> ramp_from)
{
    switch (step.kind) {
    case StepKind::Wait:
        return {step.duration, false};
    case StepKind::WaitUntil:
    case StepKind::Settle:
        return {step.duration, true};
    case StepKind::Ramp:
        return ramp_from ? StepEstimate{ramp_duration(step, *ramp_from), false}
                         : StepEstimate{0ms, true};
    case StepKind::Command:
    case StepKind::Log:
        break;
    }
    return {};
}

SequenceEstimate estimate_sequence(const Sequence& sequence, const QHash<QString, double>& known)
{
    QHash<QString, double> values = known;
    SequenceEstimate estimate;
    for (const SequenceStep& step : sequence.steps) {
        std::optional<double> from;
        if (step.kind == StepKind::Ramp && values.contains(step.setting))
            from = values.value(step.setting);
        estimate.steps.append(estimate_step(step, from));
        estimate.total += estimate.steps.last();
        // What a step sets is where the next ramp of the same setting starts.
        if (step.kind == StepKind::Ramp)
            values.insert(step.setting, step.value);
        else if (const std::optional<double> set = number_of(step.set_text))
            values.insert(step.read_back.chopped(1), *set);
    }
    return estimate;
}

QString estimate_text(const StepEstimate& estimate)
{
    // Rounds up to whole seconds: 9001 ms shows as 10 s, so a short remainder does not show as 0
    // s.
    const qint64 total_s = (estimate.duration.count() + 999) / 1000;
    QStringList parts;
    if (total_s >= 3600)
        parts.append(QStringLiteral("%1 h").arg(total_s / 3600));
    if (total_s % 3600 >= 60)
        parts.append(QStringLiteral("%1 min").arg(total_s % 3600 / 60));
    // Zero parts are left out, as in "1 h 5 s" for 3605 s, except that a duration of nothing still
    // shows "0 s".
    if (total_s % 60 != 0 || parts.isEmpty())
        parts.append(QStringLiteral("%1 s").arg(total_s % 60));
    const QString text = parts.join(u' ');
    return estimate.at_least ? QStringLiteral("at least %1").arg(text) : text;
}

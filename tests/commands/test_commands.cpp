// Command catalogue, input cleaning and acceptance, recall, the Debug slider labels and the poll
// schedule.

#include "base/messages.h"
#include "commands/acceptance.h"
#include "commands/character_names.h"
#include "commands/command_list.h"
#include "commands/debug_labels.h"
#include "serial_link/exchange_timing.h"
#include "polling/poll_timing.h"
#include "serial_link/reading.h"
#include "commands/recall.h"

#include <QTest>

// Checks the plain functions behind the console: cleaning, acceptance, reply parsing, recall,
// labels and poll slots, with neither a window nor a port. Most slots come in pairs: one fills a
// table, and Qt Test runs its partner once for each row. Columns are fetched by name, so a name or
// type changed in a table must change in its partner too. The slots share no state of their own
// and can run in any order.
class TestCommands : public QObject {
    Q_OBJECT

private slots:
    void catalogue()
    {
        // A copy, so its address says nothing about the shared catalogue; the identity check
        // further down calls the function twice instead.
        const CommandCatalogue catalogue = command_catalogue();
        QCOMPARE(catalogue.fw, QStringLiteral("V11AEe"));
        // The sizes and the first and last entries pin both lists. A command added in the middle
        // changes only a count, so the counts have to move with the catalogue.
        QCOMPARE(catalogue.queries.size(), 18);
        QCOMPARE(catalogue.settings.size(), 12);
        QCOMPARE(catalogue.queries.first(), QStringLiteral("version?"));
        QCOMPARE(catalogue.queries.last(), QStringLiteral("cwl?"));
        QCOMPARE(catalogue.settings.first(), QStringLiteral("ld="));
        QCOMPARE(catalogue.settings.last(), QStringLiteral("store"));
        // Built once: every caller reads the same one.
        QCOMPARE(&command_catalogue(), &command_catalogue());
        // A question mark at the end is not enough to promise a one-line answer, as help? shows,
        // and a setting such as te=25 does not qualify either.
        QVERIFY(catalogue.answers_in_one_line(QStringLiteral("ld?")));
        QVERIFY(!catalogue.answers_in_one_line(QStringLiteral("help?")));
        QVERIFY(!catalogue.answers_in_one_line(QStringLiteral("te=25")));
    }

    // What cleaning makes of an entry: the command to go on with ("cleaned"), or the
    // characters that keep it from being sent ("refused", code points in order of first
    // appearance, each once).
    void cleaning_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<QString>("cleaned");
        QTest::addColumn<RefusedCharacters>("refused");
        // Built from a QChar because a NUL inside a C string literal would end the string there
        // when it is converted.
        const QString nul(QChar(u'\0'));
        // Kept as separate halves so that rows can use them joined, alone or reversed. Joined in
        // order they give 0x10000 + 0x3d * 0x400 + 0x200 = 0x1f600.
        const QChar high(char16_t(0xd83d)), low(char16_t(0xde00)); // U+1F600 as a pair
        // The empty refused list is what tells cleaning() to compare the cleaned text.
        const auto kept = [](const char* name, const QString& entered, bool debug,
                             const QString& cleaned) {
            QTest::newRow(name) << entered << debug << cleaned << RefusedCharacters{};
        };
        // The cleaned column stays empty and is not compared for these rows. The character list
        // must not be empty, or the row would be checked as a kept one.
        const auto refused = [](const char* name, const QString& entered, bool debug,
                                const RefusedCharacters& characters) {
            QTest::newRow(name) << entered << debug << QString() << characters;
        };
        kept("ascii kept", "ld=1", false, "ld=1");
        // Nothing entered is not a refusal: cleaning hands back an empty string and leaves the
        // verdict to acceptance.
        kept("empty", "", false, "");
        // Visible characters outside ASCII, in setting and query commands, in every mode.
        refused("minus in a setting", QStringLiteral("te=\u22125"), false, {0x2212});
        refused("minus in a setting, Debug", QStringLiteral("te=\u22125"), true, {0x2212});
        refused("micro in a setting", QStringLiteral("te=2\u00b55"), false, {0xb5});
        refused("micro in a setting, Debug", QStringLiteral("te=2\u00b55"), true, {0xb5});
        refused("umlaut in a query", QStringLiteral("lht\u00f6?"), false, {0xf6});
        refused("umlaut in a query, Debug", QStringLiteral("lht\u00f6?"), true, {0xf6});
        refused("minus in a query", QStringLiteral("\u2212ld?"), false, {0x2212});
        // Each offending character is listed on its own, in order; the plain "=1" after them is
        // not named.
        refused("fullwidth letters", QStringLiteral("\uff4c\uff44=1"), false, {0xff4c, 0xff44});
        // Not a visible character, yet refused rather than dropped like the zero-width space
        // below.
        refused("line separator", QStringLiteral("ld=1\u2028"), true, {0x2028});
        refused("combining mark", QStringLiteral("ld=1\u0301"), false, {0x301});
        // Two UTF-16 units, one entry: the pair is reported as its code point, not as two
        // surrogates.
        refused("surrogate pair as one character", QStringLiteral("f?") + high + low, false,
                {0x1f600});
        // With no partner there is no code point to form, so the surrogate's own value is
        // reported.
        refused("lone high surrogate", QStringLiteral("f?") + high, false, {0xd83d});
        refused("lone low surrogate", low + QStringLiteral("f?"), false, {0xde00});
        // A low half before a high one does not form a pair, so both are listed, in the order they
        // stand.
        refused("pair in the wrong order", QStringLiteral("f?") + low + high, true,
                {0xde00, 0xd83d});
        // Invisible characters outside ASCII are dropped, in every mode.
        kept("zero-width space", QStringLiteral("ld=\u200b1"), false, "ld=1");
        kept("non-breaking space", QStringLiteral("lht?\u00a0"), false, "lht?");
        kept("non-breaking space, Debug", QStringLiteral("ld=\u00a01"), true, "ld=1");
        kept("byte order mark", QStringLiteral("\ufeffversion?"), false, "version?");
        kept("ideographic space", QStringLiteral("save\u3000"), false, "save");
        // U+0086 and U+009F vanish, while U+0085 from the same block of controls is refused below;
        // the block cannot be handled as a whole.
        kept("control above 0x7f", QStringLiteral("\u0086ld=\u009f1"), false, "ld=1");
        // Everything is dropped and nothing is left to name, so the result is an empty command and
        // not a refusal.
        kept("only invisible", QStringLiteral("\u200b\u00a0\u2060"), false, "");
        // CR, LF and NEL would split the request: refused in every mode.
        refused("next line", QStringLiteral("ld=1\u0085foo?bar"), false, {0x85});
        refused("next line, Debug", QStringLiteral("ld=1\u0085foo?bar"), true, {0x85});
        refused("carriage return", "ld=1\rfoo?bar", false, {0x0d});
        refused("carriage return, Debug", "ld=1\rfoo?bar", true, {0x0d});
        refused("line feed", "ld=1\nfoo?bar", false, {0x0a});
        refused("line feed, Debug", "ld=1\nfoo?bar", true, {0x0a});
        // The other ASCII controls are sent only in Debug mode.
        refused("escape", "ld=1\x1b", false, {0x1b});
        kept("escape, Debug", "ld=1\x1b", true, "ld=1\x1b");
        // The text after the NUL must survive as well; code that went through a C string would
        // stop at "ld=1".
        refused("NUL", "ld=1" + nul + "foo", false, {0x00});
        kept("NUL, Debug", "ld=1" + nul + "foo", true, "ld=1" + nul + "foo");
        refused("tab and delete", "a\tb\x7f", false, {0x09, 0x7f});
        kept("tab and delete, Debug", "a\tb\x7f", true, "a\tb\x7f");
        // Several, repeated: each once, in order of first appearance; dropped ones not named.
        const QString mix = QStringLiteral("\u00a0te=\u22125\u00b5\x1b\u2212\r\u00b5\u200b\r");
        // Traced: the non-breaking space is dropped, then minus, micro and escape are noted, the
        // second minus is a repeat, the carriage return is noted, and the rest is repeats and a
        // dropped zero-width space. That leaves four entries.
        refused("mix", mix, false, {0x2212, 0xb5, 0x1b, 0x0d});
        // Debug mode lets the escape through, so it leaves the list; the other three stay in the
        // same order.
        refused("mix, Debug", mix, true, {0x2212, 0xb5, 0x0d});
    }

    // The variant holds either the cleaned text or the refused characters. Which one is held is
    // verified before std::get, which throws on the other alternative; a failed QVERIFY returns
    // from the slot first.
    void cleaning()
    {
        QFETCH(QString, entered);
        QFETCH(bool, debug);
        QFETCH(QString, cleaned);
        QFETCH(RefusedCharacters, refused);
        const std::variant<QString, RefusedCharacters> result = clean_input(entered, debug);
        if (refused.isEmpty()) {
            QVERIFY(std::holds_alternative<QString>(result));
            QCOMPARE(std::get<QString>(result), cleaned);
        } else {
            QVERIFY(std::holds_alternative<RefusedCharacters>(result));
            QCOMPARE(std::get<RefusedCharacters>(result), refused);
        }
    }

    // How the operator reads a refusal.
    void refusal_message_data()
    {
        QTest::addColumn<RefusedCharacters>("characters");
        QTest::addColumn<QString>("named");
        // A visible character is shown in quotes and followed by its code point, padded to at
        // least four hexadecimal digits: 0xb5 becomes U+00B5.
        QTest::newRow("minus") << RefusedCharacters{0x2212}
                               << QStringLiteral("\"\u2212\" (U+2212)");
        QTest::newRow("micro") << RefusedCharacters{0xb5} << QStringLiteral("\"\u00b5\" (U+00B5)");
        QTest::newRow("umlaut") << RefusedCharacters{0xf6} << QStringLiteral("\"\u00f6\" (U+00F6)");
        QTest::newRow("beyond the BMP")
            << RefusedCharacters{0x1f600} << QStringLiteral("\"\U0001F600\" (U+1F600)");
        // Controls, lone surrogates, separators, combining marks and private-use characters are
        // given by number alone. Quoted, a carriage return could break the line and a combining
        // mark would attach itself to the quotation mark.
        QTest::newRow("carriage return") << RefusedCharacters{0x0d} << QStringLiteral("U+000D");
        QTest::newRow("NUL") << RefusedCharacters{0x00} << QStringLiteral("U+0000");
        QTest::newRow("delete") << RefusedCharacters{0x7f} << QStringLiteral("U+007F");
        QTest::newRow("lone surrogate") << RefusedCharacters{0xd83d} << QStringLiteral("U+D83D");
        QTest::newRow("line separator") << RefusedCharacters{0x2028} << QStringLiteral("U+2028");
        QTest::newRow("combining mark") << RefusedCharacters{0x301} << QStringLiteral("U+0301");
        QTest::newRow("private use") << RefusedCharacters{0xe000} << QStringLiteral("U+E000");
        QTest::newRow("several") << RefusedCharacters{0x2212, 0xb5, 0x1b, 0x0d}
                                 << QStringLiteral(
                                        "\"\u2212\" (U+2212), \"\u00b5\" (U+00B5), U+001B, U+000D");
    }

    // Rows hold only the part that names the characters. The sentence around it is compared too,
    // so a change of wording in message::not_sent shows up here.
    void refusal_message()
    {
        QFETCH(RefusedCharacters, characters);
        QFETCH(QString, named);
        QCOMPARE(message::not_sent(character_names(characters)),
                 "Not sent: " + named +
                     " cannot be sent to the controller. Type the command in plain ASCII.\n");
    }

    // A query's reply as a reading: the forms the controller answers in, and what is not one.
    void readings_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unit");
        // Rows that are not "ok" leave label, value and unit at their defaults. Since readings()
        // compares all of them, a reply that fails to parse must leave those fields empty or zero.
        const auto row = [](const char* name, const QString& reply, const char* status,
                            const QString& label = {}, double value = 0, const QString& unit = {}) {
            QTest::newRow(name) << reply << QString::fromLatin1(status) << label << value << unit;
        };
        // The degree sign comes as the byte 0xB0, decoded as ISO 8859-1.
        row("temperature",
            QString::fromLatin1("lht\t31.5\xb0"
                                "C\n"),
            "ok", "lht", 31.5, QStringLiteral("\u00b0C"));
        row("no unit", "ld\t1\n", "ok", "ld", 1);
        // The blank before the unit is not part of it, and the missing line feed at the end makes
        // no difference.
        row("negative, unit after a blank", "tm\t-12.25 mA", "ok", "tm", -12.25, "mA");
        row("exponent", "f\t1e3 Hz\n", "ok", "f", 1000, "Hz");
        // The label stays empty here although "version" stands before the tab: a label is filled
        // only along with a number.
        row("text value", "version\tV11AEe\n", "unparsed");
        // Must not be read as the number 0 with a unit "x10".
        row("hexadecimal", "mState\t0x10\n", "unparsed");
        // A unit may follow the number directly, as the degree sign does above, but letters run on
        // like this are not taken as one.
        row("number run into a word", "ld\t1abc", "unparsed");
        row("two lines", "state\tlaser on\nmode\tpulsed\n", "unparsed");
        row("done", "done\n", "unparsed");
        row("invalid command", "invalid command!\n", "device-error");
        row("data format error", "data format error!\n", "device-error");
        row("garbage", QString::fromLatin1("\x01\xff\tx"), "unparsed");
        row("empty", "", "no-reply");
        // Line feeds alone count as silence, the same as no bytes.
        row("only line feeds", "\n\n", "no-reply");
    }
    // The last check holds for each row, whatever its status: the text kept in a reading never
    // ends in a line feed, which lets texts be compared without regard to it.
    void readings()
    {
        QFETCH(QString, reply);
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(double, value);
        QFETCH(QString, unit);
        const Reading reading = parse_reading(reply);
        QCOMPARE(reading_status_name(reading.status), status);
        QCOMPARE(reading.label, label);
        QCOMPARE(reading.value, value);
        QCOMPARE(reading.unit, unit);
        QVERIFY(!reading.text.endsWith(u'\n'));
    }

    // Numbers are compared by value and unit, so "25.0 C" and "25 C" are the same reading although
    // their text differs. Replies without a number are compared by their text, less the final line
    // feed.
    void same_readings()
    {
        QVERIFY(same_reading(parse_reading("te\t25.0 C"), parse_reading("te\t25 C")));
        QVERIFY(!same_reading(parse_reading("te\t25.0 C"), parse_reading("te\t25.0 K")));
        QVERIFY(!same_reading(parse_reading("te\t25.0 C"), parse_reading("te\t25.1 C")));
        QVERIFY(same_reading(parse_reading("version\tV11AEe"), parse_reading("version\tV11AEe\n")));
        QVERIFY(!same_reading(parse_reading("version\tV11AEe"), parse_reading("version\tV12")));
    }

    void acceptance_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("matched");
        // The verdicts travel as int, so the enum needs no metatype declaration to be a table
        // column.
        const int setting = int(Acceptance::Setting), query = int(Acceptance::Query),
                  debug = int(Acceptance::Debug), refused = int(Acceptance::Refused);
        QTest::newRow("query") << "lht?" << false << query << "";
        // A query has to match a listed one exactly, in case and in length; the row with a
        // trailing blank fails for the same reason.
        QTest::newRow("query is case-sensitive") << "LHT?" << false << refused << "";
        QTest::newRow("wrong case passes in debug") << "LHT?" << true << debug << "";
        QTest::newRow("setting") << "ld=1" << false << setting << "ld=";
        QTest::newRow("action") << "save" << false << setting << "save";
        // Settings are looked for anywhere in the input: "state=1" passes because it contains
        // "te=" after "sta".
        QTest::newRow("fragment anywhere") << "state=1" << false << setting << "te=";
        QTest::newRow("action inside a word") << "xsavex" << false << setting << "save";
        // The catalogue's order decides, not the position in the input: "ld=" comes second here
        // but is the catalogue's first setting.
        QTest::newRow("first setting in catalogue order") << "cwl=ld=" << false << setting << "ld=";
        QTest::newRow("trailing blank") << "lht? " << false << refused << "";
        QTest::newRow("unknown") << "hello" << false << refused << "";
        QTest::newRow("empty") << "" << false << refused << "";
        QTest::newRow("empty in debug stays empty") << "" << true << debug << "";
        // 3 + 29 = 32 characters, the longest input accepted.
        const QString ld32 = "ld=" + QString(29, u'1');
        QTest::newRow("32 chars") << ld32 << false << setting << "ld=";
        QTest::newRow("33 chars") << ld32 + "1" << false << refused << "";
        // The length limit holds in Debug mode too, which otherwise lets through what is not
        // listed.
        QTest::newRow("33 chars in debug") << ld32 + "1" << true << refused << "";
        QTest::newRow("32 chars in debug") << QString(32, u'x') << true << debug << "";
    }

    void acceptance()
    {
        QFETCH(QString, input);
        QFETCH(bool, debug);
        QFETCH(int, verdict);
        QFETCH(QString, matched);
        const AcceptanceResult result = accept_command(input, command_catalogue(), debug);
        QCOMPARE(int(result.verdict), verdict);
        QCOMPARE(result.matched, matched);
    }

    // An input that is empty or has a blank is shown as a dash, and one with a blank is not
    // recallable either.
    void transmitted_line_marks_unrecallable_inputs()
    {
        QCOMPARE(transmitted_line("ld=1"), QStringLiteral("ld=1"));
        QCOMPARE(transmitted_line(""), QStringLiteral("-"));
        QCOMPARE(transmitted_line("lht? "), QStringLiteral("-"));
        QVERIFY(!is_recallable("a b"));
    }

    // Sends each input, then presses the keys; "U"/"D" per key, the expected entry after
    // each ("" = emptied, "=" = untouched).
    void recall_data()
    {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("shown");
        // The cursor stops at the oldest entry, so the fourth Up shows A again. Going down past
        // the newest empties the entry once, and a further Down leaves it alone.
        QTest::newRow("up and down through three")
            << QStringList{"A", "B", "C"} << "UUUUDDDD"
            << QStringList{"C", "B", "A", "A", "B", "C", "", "="};
        QTest::newRow("nothing before the first send")
            << QStringList{} << "UD" << QStringList{"=", "="};
        // Equal inputs are not merged: each of the two keeps its place and takes its own key
        // press.
        QTest::newRow("duplicates and refused inputs offered")
            << QStringList{"xyz", "xyz"} << "UU" << QStringList{"xyz", "xyz"};
        QTest::newRow("input with a blank is not offered but resets the cursor")
            << QStringList{"A", "B", "a b"} << "UU" << QStringList{"B", "A"};
    }

    void recall()
    {
        QFETCH(QStringList, sent);
        QFETCH(QString, keys);
        QFETCH(QStringList, shown);
        RecallList recall;
        for (const QString& input : sent) {
            if (!input.isEmpty())
                recall.record_sent(input);
        }
        QString entry = "=";
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // A step answers through two fields: clear_entry empties the entry and put carries a
            // text for it. With neither set, "=" remains and the entry is untouched. The table
            // needs one expected value per key.
            const RecallList::Step step = keys[i] == u'U' ? recall.up() : recall.down();
            QString now = "=";
            if (step.clear_entry)
                now = "";
            if (step.put)
                now = *step.put;
            QCOMPARE(now, shown[i]);
        }
    }

    void recall_after_clear()
    {
        RecallList recall;
        recall.record_sent("A");
        recall.record_sent("B");
        recall.clear();
        // The cursor stands one past the newest entry, which was 2 after A and B. Clearing removes
        // the entries but not this position, so up() and down() must cope with a cursor beyond the
        // end of an empty list.
        QCOMPARE(recall.cursor(), std::optional<qsizetype>(2)); // kept
        QVERIFY(!recall.up().put);
        QVERIFY(!recall.down().put);
        recall.record_sent("x y"); // resets the cursor, records nothing
        QCOMPARE(recall.cursor(), std::optional<qsizetype>(0));
        QVERIFY(!recall.up().put);
        // Recording works as usual after a clear: the new entry is the first one offered.
        recall.record_sent("C");
        QCOMPARE(recall.up().put, std::optional<QString>("C"));
    }

    // The two labels treat the same value differently: the timeout is cut to whole seconds, the
    // wait is rounded to one decimal. So 1.99 reads as "1s" beside "2.0s".
    void slider_labels_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<QString>("wait");
        QTest::newRow("9.0") << 9.0 << "timeout 9s"
                             << "wait 9.0s";
        QTest::newRow("1.99") << 1.99 << "timeout 1s"
                              << "wait 2.0s";
        QTest::newRow("3.8") << 3.8 << "timeout 3s"
                             << "wait 3.8s";
        // 0.25 is exact in binary, a true tie, and goes to the even digit 2.
        QTest::newRow("0.25 tie to even") << 0.25 << "timeout 0s"
                                          << "wait 0.2s";
        // The nearest double to 0.15 lies just below it and rounds down to 0.1; the one for 0.45
        // lies just above and rounds up to 0.5. Rounding by decimal digits would break one of
        // these rows.
        QTest::newRow("0.15 stored below") << 0.15 << "timeout 0s"
                                           << "wait 0.1s";
        QTest::newRow("0.45 stored above") << 0.45 << "timeout 0s"
                                           << "wait 0.5s";
        QTest::newRow("2.5") << 2.5 << "timeout 2s"
                             << "wait 2.5s";
        QTest::newRow("0.1") << 0.1 << "timeout 0s"
                             << "wait 0.1s";
    }

    void slider_labels()
    {
        QFETCH(double, value);
        QFETCH(QString, timeout);
        QFETCH(QString, wait);
        QCOMPARE(timeout_label(value), timeout);
        QCOMPARE(wait_label(value), wait);
    }

    // Rounds every 200 ms: the slot of the next round once the one in `slot` has ended.
    void poll_slots_data()
    {
        QTest::addColumn<qint64>("slot");
        QTest::addColumn<int>("since_first_ms");
        QTest::addColumn<qint64>("next");
        // Slot n starts n * 200 ms after the first round. A round ending at 30 ms waits for slot 1
        // at 200 ms.
        QTest::newRow("the first round, short") << qint64(0) << 30 << qint64(1);
        QTest::newRow("a later round, short") << qint64(4) << 850 << qint64(5);
        // Ending exactly on a start still catches it; one millisecond later, in the next row, slot
        // 1 is gone and slot 2 at 400 ms is taken.
        QTest::newRow("ended as its interval ends") << qint64(0) << 200 << qint64(1);
        QTest::newRow("one missed start skipped") << qint64(0) << 201 << qint64(2);
        QTest::newRow("ended at a later start: it runs at once") << qint64(0) << 400 << qint64(2);
        // 1150 ms lies past slots 3, 4 and 5 (600, 800 and 1000 ms), so the next start is slot 6
        // at 1200 ms.
        QTest::newRow("three missed starts skipped") << qint64(2) << 1150 << qint64(6);
    }

    // Times count from the first round and not from the last one, so late rounds do not shift the
    // later starts.
    void poll_slots()
    {
        QFETCH(qint64, slot);
        QFETCH(int, since_first_ms);
        QFETCH(qint64, next);
        QCOMPARE(next_poll_slot(slot, std::chrono::milliseconds(since_first_ms),
                                std::chrono::milliseconds(200)),
                 next);
    }
};

// Runs with a QCoreApplication, so no display is needed; a test that creates a widget could not go
// in here.
QTEST_GUILESS_MAIN(TestCommands)
#include "test_commands.moc"

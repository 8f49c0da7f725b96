// Command catalogue, input cleaning and acceptance, recall, and the Debug slider labels.

#include "commands/acceptance.h"
#include "commands/command_list.h"
#include "commands/debug_labels.h"
#include "commands/recall.h"

#include <QTest>

class TestCommands : public QObject {
    Q_OBJECT

private slots:
    void catalogue()
    {
        const CommandCatalogue catalogue = command_catalogue();
        QCOMPARE(catalogue.fw, QStringLiteral("V11AEe"));
        QCOMPARE(catalogue.queries.size(), 18);
        QCOMPARE(catalogue.settings.size(), 12);
        QCOMPARE(catalogue.queries.first(), QStringLiteral("version?"));
        QCOMPARE(catalogue.queries.last(), QStringLiteral("cwl?"));
        QCOMPARE(catalogue.settings.first(), QStringLiteral("ld="));
        QCOMPARE(catalogue.settings.last(), QStringLiteral("store"));
        // Fresh at every call: a caller's change does not leak into the next one.
        CommandCatalogue changed = command_catalogue();
        changed.queries.clear();
        QCOMPARE(command_catalogue().queries.size(), 18);
    }

    void cleaning_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("ascii kept") << "ld=1"
                                    << "ld=1";
        QTest::newRow("umlaut dropped") << QStringLiteral("lht\u00f6?") << "lht?";
        QTest::newRow("only non-ascii") << QStringLiteral("\u00e4\u00f6\u20ac") << "";
        QTest::newRow("control chars kept")
            << QStringLiteral("a\tb\x7f") << QStringLiteral("a\tb\x7f");
        QTest::newRow("surrogate pair dropped") << QStringLiteral("f?\U0001F600") << "f?";
    }

    void cleaning()
    {
        QFETCH(QString, entered);
        QFETCH(QString, cleaned);
        QCOMPARE(clean_input(entered), cleaned);
    }

    void acceptance_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("matched");
        const int setting = int(Acceptance::Setting), query = int(Acceptance::Query),
                  debug = int(Acceptance::Debug), refused = int(Acceptance::Refused);
        QTest::newRow("query") << "lht?" << false << query << "";
        QTest::newRow("query is case-sensitive") << "LHT?" << false << refused << "";
        QTest::newRow("wrong case passes in debug") << "LHT?" << true << debug << "";
        QTest::newRow("setting") << "ld=1" << false << setting << "ld=";
        QTest::newRow("action") << "save" << false << setting << "save";
        QTest::newRow("fragment anywhere") << "state=1" << false << setting << "te=";
        QTest::newRow("action inside a word") << "xsavex" << false << setting << "save";
        QTest::newRow("first setting in catalogue order") << "cwl=ld=" << false << setting << "ld=";
        QTest::newRow("trailing blank") << "lht? " << false << refused << "";
        QTest::newRow("unknown") << "hello" << false << refused << "";
        QTest::newRow("empty") << "" << false << refused << "";
        QTest::newRow("empty in debug stays empty") << "" << true << debug << "";
        const QString ld32 = "ld=" + QString(29, u'1');
        QTest::newRow("32 chars") << ld32 << false << setting << "ld=";
        QTest::newRow("33 chars") << ld32 + "1" << false << refused << "";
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
        QTest::newRow("up and down through three")
            << QStringList{"A", "B", "C"} << "UUUUDDDD"
            << QStringList{"C", "B", "A", "A", "B", "C", "", "="};
        QTest::newRow("nothing before the first send")
            << QStringList{} << "UD" << QStringList{"=", "="};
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
        QCOMPARE(recall.cursor(), std::optional<qsizetype>(2)); // kept
        QVERIFY(!recall.up().put);
        QVERIFY(!recall.down().put);
        recall.record_sent("x y"); // resets the cursor, records nothing
        QCOMPARE(recall.cursor(), std::optional<qsizetype>(0));
        QVERIFY(!recall.up().put);
        recall.record_sent("C");
        QCOMPARE(recall.up().put, std::optional<QString>("C"));
    }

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
        QTest::newRow("0.25 tie to even") << 0.25 << "timeout 0s"
                                          << "wait 0.2s";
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
};

QTEST_GUILESS_MAIN(TestCommands)
#include "test_commands.moc"

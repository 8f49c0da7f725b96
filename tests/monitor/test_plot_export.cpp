// The plot's exports, read back from the files: the image as the plot shows it (PNG, and SVG
// where Qt SVG is built in), the data of the time shown in the log's form, a file replaced whole,
// the failures told as saves tell them, and the dialogs that open in the last export's folder.

#include "base/messages.h"
#include "monitor/plot_export.h"
#include "monitor/trend_plot.h"
#include "saving/plot_data.h"
#include "saving/reading_log.h"
#include "support/settings_sandbox.h"
#include "trend/trend_view.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

constexpr qint64 kNow = 1'700'000'000'000;
constexpr qint64 kMinuteMs = 60'000;

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ten minutes of te? and lc? once a second, an event in the middle, the plot zoomed to a minute.
struct ExportFixture {
    QTemporaryDir folder;
    TrendSeries temperature;
    TrendSeries current;
    TrendPlot plot;
    PlotExport exporter{&plot};
    QStringList filters_asked;
    QString path_chosen;

    ExportFixture()
    {
        for (qint64 t = kNow - 10 * kMinuteMs; t <= kNow; t += 1000) {
            temperature.add_value(t, 20 + double((t / 1000) % 40) / 10);
            if ((t / 1000) % 97 == 0)
                current.add_gap(t);
            else
                current.add_value(t + 250, 120.5);
        }
        plot.resize(700, 360);
        plot.set_clock([] { return kNow; });
        plot.set_span(std::chrono::minutes(10));
        plot.set_traces(
            {{QStringLiteral("te?"), QStringLiteral("°C"), &temperature, plot.trace_colour(0)},
             {QStringLiteral("lc?"), QStringLiteral("mA"), &current, plot.trace_colour(1)}});
        plot.set_events({{kNow - 5 * kMinuteMs, QStringLiteral("Polling started")},
                         {kNow - 4 * kMinuteMs - 30'000, QStringLiteral("alarm: te? high"),
                          QStringLiteral("te?")}});
        plot.zoom_to(kNow - 5 * kMinuteMs - 20'000, kNow - 4 * kMinuteMs - 20'000);
        exporter.set_ask_path([this](QWidget*, const QString&, const QStringList& filters,
                                     std::function<void(const QString&)> chosen) {
            filters_asked = filters;
            chosen(path_chosen);
        });
    }
    QString path(const QString& name) const { return folder.filePath(name); }
    // The failure of the export that `start` begins, once it ended.
    std::optional<QString> run(const std::function<void()>& start)
    {
        QSignalSpy finished(&exporter, &PlotExport::finished);
        start();
        if (!finished.wait(5000))
            return QStringLiteral("no end");
        return finished.front().front().value<std::optional<QString>>();
    }
};

} // namespace

class TestPlotExport : public QObject {
    Q_OBJECT

private slots:
    // The PNG holds the plot as it is drawn, cursor and legend included, on the window's colour,
    // under a title line that says what and when it shows, and a line that names its markers.
    void image_as_shown()
    {
        ExportFixture fixture;
        fixture.plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.plot));
        QTest::mouseMove(&fixture.plot, QPoint(300, 100));
        QVERIFY(fixture.plot.cursor_time());
        const QString png = fixture.path(QStringLiteral("plot.png"));
        QCOMPARE(fixture.run([&] { fixture.exporter.export_image(png); }), std::nullopt);
        QImage expected(fixture.plot.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&expected);
        painter.fillRect(expected.rect(), fixture.plot.palette().window());
        fixture.plot.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        const QImage written(png, "PNG");
        QCOMPARE(written.width(), fixture.plot.width());
        const int header = written.height() - fixture.plot.height();
        QVERIFY(header > 0);
        QCOMPARE(written.copy(0, header, written.width(), fixture.plot.height())
                     .convertToFormat(QImage::Format_ARGB32),
                 expected.convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(fixture.exporter.status(), message::exported_to(QDir::toNativeSeparators(png)));
    }

    // The title gives the queries and the time shown, the date once where both ends fall on one
    // day; the PNG holds it as its Title text too.
    void image_title_data()
    {
        QTest::addColumn<qint64>("from_ms");
        QTest::addColumn<qint64>("to_ms");
        QTest::addColumn<QString>("title");
        const QDate today = QDateTime::fromMSecsSinceEpoch(kNow).date();
        const qint64 midnight = today.startOfDay().toMSecsSinceEpoch();
        const QString day = today.toString(Qt::ISODate);
        const QString day_before = today.addDays(-1).toString(Qt::ISODate);
        const qint64 start = QDateTime(today, QTime(0, 4, 5)).toMSecsSinceEpoch();
        QTest::newRow("within a day")
            << start << start + 90'000 << "te?, lc?  " + day + " 00:04:05 \u2013 00:05:35";
        QTest::newRow("across midnight")
            << midnight - 30'000 << midnight + 30'000
            << "te?, lc?  " + day_before + " 23:59:30 \u2013 " + day + " 00:00:30";
    }
    void image_title()
    {
        QFETCH(qint64, from_ms);
        QFETCH(qint64, to_ms);
        QFETCH(QString, title);
        ExportFixture fixture;
        fixture.plot.zoom_to(from_ms, to_ms);
        QCOMPARE(fixture.plot.view_window(), std::pair(from_ms, to_ms));
        const QString png = fixture.path(QStringLiteral("plot.png"));
        QCOMPARE(fixture.run([&] { fixture.exporter.export_image(png); }), std::nullopt);
        QCOMPARE(QImage(png, "PNG").text(QStringLiteral("Title")), title);
    }

    // Each marker shown has its text beside its tick on the line above the plot, cut short
    // before the next marker's tick.
    void markers_labelled()
    {
        ExportFixture fixture;
        const qint64 first_ms = kNow - 5 * kMinuteMs;
        const qint64 second_ms = first_ms + 10'000;
        fixture.plot.set_events(
            {{first_ms, QStringLiteral("warning raised: te? above 24.0 °C high warning; 25.0 °C")},
             {second_ms, QStringLiteral("cleared: te?")}});
        const QString png = fixture.path(QStringLiteral("plot.png"));
        QCOMPARE(fixture.run([&] { fixture.exporter.export_image(png); }), std::nullopt);
        const QImage written = QImage(png, "PNG").convertToFormat(QImage::Format_ARGB32);
        const int line = (written.height() - fixture.plot.height()) / 2;
        const QRgb background = fixture.plot.palette().window().color().rgba();
        // The columns of the markers' line that hold anything but the background.
        const auto marked = [&](int from_x, int to_x) {
            int columns = 0;
            for (int x = from_x; x < to_x; ++x)
                for (int y = line; y < 2 * line; ++y)
                    if (written.pixel(x, y) != background) {
                        ++columns;
                        break;
                    }
            return columns;
        };
        const TimeAxis axis = fixture.plot.time_axis();
        const int first_x = int(axis.x_of(first_ms));
        const int second_x = int(axis.x_of(second_ms));
        QCOMPARE(marked(0, first_x - 1), 0);
        QVERIFY(marked(first_x + 2, first_x + 40) > 10); // the first text, beside its tick
        QCOMPARE(marked(second_x - 3, second_x - 1), 0); // cut short before the next tick
        QVERIFY(marked(second_x + 2, second_x + 40) > 10);
        QVERIFY(second_x - first_x < QFontMetrics(fixture.plot.font())
                                         .horizontalAdvance(fixture.plot.plot_events()[0].text));
    }

    void image_as_svg()
    {
        if (!PlotExport::svg_available())
            QSKIP("built without Qt SVG");
        ExportFixture fixture;
        const QString svg = fixture.path(QStringLiteral("plot.svg"));
        QCOMPARE(fixture.run([&] { fixture.exporter.export_image(svg); }), std::nullopt);
        const QByteArray text = read_file(svg);
        QVERIFY(text.contains("<svg"));
        QVERIFY(text.contains("</svg>"));
        QVERIFY(text.contains(">te?<")); // the legend
        QVERIFY(text.contains(">zoomed: "));
        QVERIFY(text.contains("<title>te?, lc?  "));
        QVERIFY(text.contains(">Polling started<")); // a marker's label
    }

    // The data of the time shown: every reading, not the columns, with the events, in the log's
    // form; what lies outside the zoomed minute is left out.
    void data_of_the_time_shown()
    {
        ExportFixture fixture;
        const QString csv = fixture.path(QStringLiteral("plot.csv"));
        QCOMPARE(fixture.run([&] { fixture.exporter.export_data(csv); }), std::nullopt);
        const auto [from_ms, to_ms] = fixture.plot.view_window();
        QCOMPARE(to_ms - from_ms, kMinuteMs);
        const QByteArray bytes = read_file(csv);
        QCOMPARE(bytes,
                 plot_data_csv({{QStringLiteral("te?"), QStringLiteral("°C"), fixture.temperature},
                                {QStringLiteral("lc?"), QStringLiteral("mA"), fixture.current}},
                               {{kNow - 5 * kMinuteMs, {}, QStringLiteral("Polling started")},
                                {kNow - 4 * kMinuteMs - 30'000, QStringLiteral("te?"),
                                 QStringLiteral("alarm: te? high")}},
                               from_ms, to_ms));
        QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.takeFirst(), QString::fromLatin1(reading_log_header));
        QCOMPARE(lines.takeLast(), QString());
        qsizetype readings = 0;
        for (const TrendSeries* series : {&fixture.temperature, &fixture.current}) {
            series->for_each_point(from_ms, to_ms, [&](qint64, double value) {
                readings += TrendSeries::is_gap(value) ? 0 : 1;
            });
        }
        QCOMPARE(lines.size(), readings + 2);
        QCOMPARE(lines.filter(QStringLiteral(",event,")).size(), 2);
        QVERIFY(lines.filter(QStringLiteral(",te?,,,event,alarm: te? high")).size() == 1);
        QCOMPARE(lines.filter(QStringLiteral(",ok,")).size(), readings);
        QVERIFY(lines.filter(QStringLiteral(",lc?,120.5,mA,ok,")).size() > 50);
    }

    // The buttons ask for the path, with the formats offered, and write there; a file that
    // was there is replaced whole and keeps its mode.
    void buttons_ask_and_replace()
    {
        ExportFixture fixture;
        fixture.path_chosen = fixture.path(QStringLiteral("old.csv"));
        {
            QFile old(fixture.path_chosen);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(100'000, 'x'));
        }
        QVERIFY(::chmod(QFile::encodeName(fixture.path_chosen).constData(), 0640) == 0);
        auto* data_button =
            fixture.exporter.findChild<QPushButton*>(QStringLiteral("export_data_button"));
        QCOMPARE(fixture.run([&] { data_button->click(); }), std::nullopt);
        QCOMPARE(fixture.filters_asked, QStringList{QStringLiteral("CSV files (*.csv)")});
        const QByteArray bytes = read_file(fixture.path_chosen);
        QVERIFY(bytes.startsWith(QByteArray(reading_log_header) + "\r\n"));
        QVERIFY(!bytes.contains('x'));
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(fixture.path_chosen).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0640u);

        fixture.path_chosen = fixture.path(QStringLiteral("plot.png"));
        auto* image_button =
            fixture.exporter.findChild<QPushButton*>(QStringLiteral("export_image_button"));
        QCOMPARE(fixture.run([&] { image_button->click(); }), std::nullopt);
        QStringList image_filters{QStringLiteral("PNG images (*.png)")};
        if (PlotExport::svg_available())
            image_filters.append(QStringLiteral("SVG images (*.svg)"));
        QCOMPARE(fixture.filters_asked, image_filters);
        QVERIFY(!QImage(fixture.path_chosen, "PNG").isNull());
    }

    // A folder that is not there, and a FIFO nobody reads: the failure is told as a save's,
    // with the file's path, and nothing waits.
    void failures_told_as_saves()
    {
        ExportFixture fixture;
        const QString missing = fixture.path(QStringLiteral("no folder/plot.csv"));
        const auto failure = fixture.run([&] { fixture.exporter.export_data(missing); });
        QVERIFY(failure);
        QVERIFY(failure->endsWith(QDir::toNativeSeparators(missing)));
        QCOMPARE(fixture.exporter.status(), message::save_failed(*failure));

        const QString fifo = fixture.path(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const auto no_reader = fixture.run([&] { fixture.exporter.export_image(fifo); });
        QVERIFY(no_reader);
        QVERIFY(no_reader->endsWith(QDir::toNativeSeparators(fifo)));
        QCOMPARE(fixture.exporter.status(), message::save_failed(*no_reader));
    }

    // Both buttons' dialogs open in the folder of the last export, kept between runs.
    void dialogs_open_in_the_last_folder()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("report")));
        const QString report = folder.filePath(QStringLiteral("report"));
        TrendPlot plot;
        const auto ask = [&plot](const char* button) {
            auto* exporter = new PlotExport(&plot);
            exporter->setAttribute(Qt::WA_DeleteOnClose);
            exporter->show();
            exporter->findChild<QPushButton*>(QLatin1String(button))->click();
            return exporter->findChild<QFileDialog*>();
        };
        QPointer<QFileDialog> first = ask("export_image_button");
        QVERIFY(first);
        QVERIFY(first->directory() != QDir(report));
        first->selectFile(folder.filePath(QStringLiteral("report/plot.png")));
        QSignalSpy finished(qobject_cast<PlotExport*>(first->parent()), &PlotExport::finished);
        static_cast<QDialog*>(first.data())->accept(); // as its Save button does
        QVERIFY(finished.wait(5000));
        qobject_cast<QWidget*>(first->parent())->close();
        // Another export, as at the next run.
        QFileDialog* next = ask("export_data_button");
        QVERIFY(next);
        QCOMPARE(next->directory(), QDir(report));
        next->reject();
        qobject_cast<QWidget*>(next->parent())->close();
    }

private:
    SettingsSandbox settings_; // where the last export went is kept
};

QTEST_MAIN(TestPlotExport)
#include "test_plot_export.moc"

// The plot's exports, read back from the files: the image as the plot shows it (PNG, and SVG
// where Qt SVG is built in), the data of the time shown in the log's form, a file replaced whole,
// the failures told as saves tell them, and the dialogs that open in the last export's folder.

#include "base/messages.h"
#include "monitor/plot_export.h"
#include "monitor/trend_plot.h"
#include "saving/plot_data.h"
#include "saving/reading_log.h"
#include "support/settings_sandbox.h"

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
    // The PNG holds the plot as it is drawn, cursor and legend included, on the window's colour.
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
        QCOMPARE(written.size(), fixture.plot.size());
        QCOMPARE(written.convertToFormat(QImage::Format_ARGB32),
                 expected.convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(fixture.exporter.status(), message::exported_to(QDir::toNativeSeparators(png)));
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

// Where top-level windows open: the conversion from the console's physical pixels to Qt's
// device-independent ones, the minimum size, and the move onto the screen's available area.
// Needs no widgets and no display, so it runs as a Windows program too.

#include "placement/placement.h"

#include <QTest>

// Checks window placement arithmetic with tables of rows, where QTest runs a slot once for each
// row its _data partner adds. The first table covers the division by the device pixel ratio alone,
// and the second the whole path from physical pixels through conversion, minimum size and the move
// onto the available area. The third starts from a geometry already in Qt's units, so nothing is
// divided there. Rows state literal results, and the second table's slot also tests general rules
// on what comes back. QMargins is made a meta type so that a column can carry it.
Q_DECLARE_METATYPE(QMargins)

class TestPlacement : public QObject {
    Q_OBJECT

private slots:
    // The screen rows are the screens lab PCs have; the device pixel ratios of 1.25 and 1.5 and
    // a second screen beside the first are the Windows cases.
    void conversion_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QRect>("physical");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("ratio 1: unchanged")
            << QRect(0, 0, 1280, 720) << 1.0 << QRect(110, 35, 1060, 650)
            << QRect(110, 35, 1060, 650);
        // 395 / 2 is 197.5 and becomes 198; the other three values divide evenly.
        QTest::newRow("ratio 2: halved, halves rounded up")
            << QRect(0, 0, 1280, 720) << 2.0 << QRect(750, 395, 1060, 650)
            << QRect(375, 198, 530, 325);
        // None of the four values divides evenly: 186.67, 76.67, 906.67 and 566.67 go to the
        // nearest whole pixel.
        QTest::newRow("Windows at 150 %") << QRect(0, 0, 1280, 720) << 1.5
                                          << QRect(280, 115, 1360, 850) << QRect(187, 77, 907, 567);
        // The offset is divided first and the screen's corner added undivided: 1920 + 280 / 1.25 =
        // 2144. The corner is already in Qt's units.
        QTest::newRow("Windows at 125 %, second screen: counted from its corner")
            << QRect(1920, 0, 1536, 864) << 1.25 << QRect(280, 115, 1360, 850)
            << QRect(2144, 92, 1088, 680);
        QTest::newRow("negative position")
            << QRect(0, 0, 640, 360) << 2.0 << QRect(-40, -66, 1360, 850)
            << QRect(-20, -33, 680, 425);
    }

    void conversion()
    {
        // QFETCH finds a column by its name and checks its type, so both must match the addColumn
        // call.
        QFETCH(QRect, screen);
        QFETCH(double, ratio);
        QFETCH(QRect, physical);
        QFETCH(QRect, placed);
        // The screen serves as its own available area. The conversion leaves a position off the
        // screen as it is, so the negative row keeps -20, -33.
        QCOMPARE(to_device_independent(physical, ScreenArea{screen, screen, ratio}), placed);
    }

    void final_placement_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<double>("ratio");
        // Values are streamed in the order of the columns. Swapping two columns of one type, such
        // as screen and available, would pass QTest's type check and test the wrong thing.
        QTest::addColumn<QRect>("intended"); // physical pixels, as scaling() gives them
        QTest::addColumn<QSize>("minimum");
        // Widths of the window's frame on its four sides, in Qt's units; none, all zero, leaves
        // the frame out of the sum.
        QTest::addColumn<QMargins>("frame");
        // The corner of the frame, whereas size is the window without its frame.
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("size");

        const QRect s1280(0, 0, 1280, 720);
        const QRect s1920(0, 0, 1920, 1080);
        const QRect s1024(0, 0, 1024, 768);
        const QRect s1280_at_2(0, 0, 640, 360);
        const QRect s2560_at_2(0, 0, 1280, 720);
        // In Qt's units, so it is not divided by the ratio: the rows at 2 still expect 1051 x 516.
        const QSize main_minimum(1051, 516);
        const QSize small(100, 100);
        const QMargins none;

        // The main window, centred by scaling().
        QTest::newRow("main, 1280x720: as intended")
            << s1280 << s1280 << 1.0 << QRect(110, 35, 1060, 650) << main_minimum << none
            << QPoint(110, 35) << QSize(1060, 650);
        QTest::newRow("main, 1920x1080: as intended")
            << s1920 << s1920 << 1.0 << QRect(430, 215, 1060, 650) << main_minimum << none
            << QPoint(430, 215) << QSize(1060, 650);
        // The width is cut from 1060 to 1024, which the minimum of 1000 allows, and x then moves
        // from -18 to 0.
        QTest::newRow("main, 1024x768: shrunk to the screen's width")
            << s1024 << s1024 << 1.0 << QRect(-18, 59, 1060, 650) << QSize(1000, 500) << none
            << QPoint(0, 59) << QSize(1024, 650);
        // The minimum beats the screen: 1051 stays although 27 pixels hang over the right edge.
        QTest::newRow("main, 1024x768: minimum wider than the screen, left edge kept")
            << s1024 << s1024 << 1.0 << QRect(-18, 59, 1060, 650) << main_minimum << none
            << QPoint(0, 59) << QSize(1051, 650);
        QTest::newRow("main, 1280x720 at 2: larger than the screen, top-left corner kept")
            << s1280_at_2 << s1280_at_2 << 2.0 << QRect(110, 35, 1060, 650) << main_minimum << none
            << QPoint(0, 0) << main_minimum;
        // Converted, this is 375, 198 with 530 x 325. Growing adds 521 and 191, and half of that
        // in whole pixels, 260 and 95, comes off the position, giving 115, 103.
        QTest::newRow("main, 2560x1440 at 2: grown to its minimum, still centred")
            << s2560_at_2 << s2560_at_2 << 2.0 << QRect(750, 395, 1060, 650) << main_minimum << none
            << QPoint(115, 103) << main_minimum;
        // The available height is 728, not 768, so 850 shrinks to 728 and y rises from -41 to 0.
        // The width of 1360 fits and x stays 3.
        QTest::newRow("main, large geometry, 1366x768 with a task bar: shrunk to the height")
            << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 728) << 1.0 << QRect(3, -41, 1360, 850)
            << QSize(1000, 500) << none << QPoint(3, 0) << QSize(1360, 728);
        // Converted to 187, 77 with 907 x 567; the width grows by 93, so x moves left by 46 to
        // 141. The height is above its minimum and y stays.
        QTest::newRow("main, large geometry, Windows at 150 %: grown to its minimum width")
            << s2560_at_2 << QRect(0, 0, 1280, 680) << 1.5 << QRect(280, 115, 1360, 850)
            << QSize(1000, 500) << none << QPoint(141, 77) << QSize(1000, 567);
        QTest::newRow("main, large geometry, Windows at 125 % on a second screen")
            << QRect(1920, 0, 1536, 864) << QRect(1920, 0, 1536, 824) << 1.25
            << QRect(280, 115, 1360, 850) << QSize(1000, 500) << none << QPoint(2144, 92)
            << QSize(1088, 680);

        // About, beside where the main window would be.
        QTest::newRow("About, 1280x720: moved in from x = 1200")
            << s1280 << s1280 << 1.0 << QRect(1200, 35, 600, 600) << small << none
            << QPoint(680, 35) << QSize(600, 600);
        QTest::newRow("About, 1024x768: moved in from x = 1072")
            << s1024 << s1024 << 1.0 << QRect(1072, 59, 600, 600) << small << none
            << QPoint(424, 59) << QSize(600, 600);
        QTest::newRow("About, 1920x1080: moved in from x = 1520")
            << s1920 << s1920 << 1.0 << QRect(1520, 215, 600, 600) << small << none
            << QPoint(1320, 215) << QSize(600, 600);
        QTest::newRow("About, 2560x1440 at 2: fits as intended")
            << s2560_at_2 << s2560_at_2 << 2.0 << QRect(1840, 395, 600, 600) << small << none
            << QPoint(920, 198) << QSize(300, 300);
        QTest::newRow("About, large geometry, 1280x720: moved in and down")
            << s1280 << s1280 << 1.0 << QRect(1370, -65, 700, 700) << small << none
            << QPoint(580, 0) << QSize(700, 700);
        // With the frame the window is 602 wide, so x is 1280 - 602 = 678 rather than the 680 of
        // the row without a frame.
        QTest::newRow("About, 1280x720, frame known: the frame fits too")
            << s1280 << s1280 << 1.0 << QRect(1200, 35, 600, 600) << small << QMargins(1, 30, 1, 1)
            << QPoint(678, 35) << QSize(600, 600);

        // Commands and Help, fitted to their content (its size here given in physical pixels).
        QTest::newRow("Commands, 1280x720: moved in from x = 110")
            << s1280 << s1280 << 1.0 << QRect(110, 150, 1208, 148) << QSize(1208, 148) << none
            << QPoint(72, 150) << QSize(1208, 148);
        QTest::newRow("Commands, 1024x768: wider than the screen, left edge kept")
            << s1024 << s1024 << 1.0 << QRect(-18, 150, 1208, 148) << QSize(1208, 148) << none
            << QPoint(0, 150) << QSize(1208, 148);
        // The available area starts at x = 64, so a window is also pushed right, from 25 to 64.
        QTest::newRow("Help, 1280x720, panel on the left: moved right of it")
            << s1280 << QRect(64, 0, 1216, 720) << 1.0 << QRect(25, 50, 800, 612) << QSize(800, 612)
            << none << QPoint(64, 50) << QSize(800, 612);
        QTest::newRow("Help, 1280x720 at 2: larger than the screen, top-left corner kept")
            << s1280_at_2 << s1280_at_2 << 2.0 << QRect(25, 50, 1600, 1224) << QSize(800, 612)
            << none << QPoint(0, 0) << QSize(800, 612);
        QTest::newRow("Help, 2560x1440 at 2: as intended")
            << s2560_at_2 << s2560_at_2 << 2.0 << QRect(25, 50, 1600, 1224) << QSize(800, 612)
            << none << QPoint(13, 25) << QSize(800, 612);
    }

    void final_placement()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(double, ratio);
        QFETCH(QRect, intended);
        QFETCH(QSize, minimum);
        QFETCH(QMargins, frame);
        QFETCH(QPoint, position);
        QFETCH(QSize, size);
        // The leading :: is needed: inside the class the plain name finds this slot, which takes
        // no arguments.
        const WindowPlacement placed =
            ::final_placement(intended, minimum, ScreenArea{screen, available, ratio}, frame);
        QCOMPARE(placed.position, position);
        QCOMPARE(placed.size, size);

        // Whatever fits lies wholly inside the available area, frame included.
        const QRect outer(placed.position, placed.size.grownBy(frame));
        // A window larger than the area cannot meet this, so width and height are tested apart.
        // QRect::right() is left + width - 1 on both sides, so an exact fit passes.
        if (outer.width() <= available.width())
            QVERIFY(outer.left() >= available.left() && outer.right() <= available.right());
        if (outer.height() <= available.height())
            QVERIFY(outer.top() >= available.top() && outer.bottom() <= available.bottom());
        // Holds even for a window too large to fit, so its top-left corner stays reachable.
        QVERIFY(available.contains(placed.position));
        QVERIFY(placed.size.width() >= minimum.width() && placed.size.height() >= minimum.height());
    }

    // A window opened again where the operator left it, though the screens may have changed.
    void restored_placement_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QRect>("kept"); // Qt's units, as QWidget::pos and size give them
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("size");
        const QRect s1280(0, 0, 1280, 720);
        const QMargins none;
        // The minimum is 500 x 400 for this whole table, set in the slot below.
        QTest::newRow("still fits: as kept")
            << s1280 << 1.0 << QRect(50, 60, 900, 600) << none << QPoint(50, 60) << QSize(900, 600);
        QTest::newRow("right of a smaller screen: moved in")
            << s1280 << 1.0 << QRect(1500, 100, 900, 600) << none << QPoint(380, 100)
            << QSize(900, 600);
        QTest::newRow("larger than the screen: shrunk to it")
            << s1280 << 1.0 << QRect(0, 0, 1600, 1000) << none << QPoint(0, 0) << QSize(1280, 720);
        // Growing by 200 each way about the centre gives -90, -90, which is then moved to 0, 0.
        // Growing from the corner would have left 10, 10.
        QTest::newRow("below its minimum: grown, kept on the screen")
            << s1280 << 1.0 << QRect(10, 10, 300, 200) << none << QPoint(0, 0) << QSize(500, 400);
        // A ratio of 2 changes nothing, as the kept geometry is in Qt's units; dividing it again
        // would halve the window at each reopening.
        QTest::newRow("second screen at 2: as kept")
            << QRect(1280, 0, 1280, 720) << 2.0 << QRect(1400, 50, 600, 400) << none
            << QPoint(1400, 50) << QSize(600, 400);
        // 700 + 582 with the frame would end at 1282, so x moves back by 2.
        QTest::newRow("frame known: the frame fits too")
            << s1280 << 1.0 << QRect(700, 100, 580, 400) << QMargins(1, 30, 1, 1)
            << QPoint(698, 100) << QSize(580, 400);
    }

    void restored_placement()
    {
        QFETCH(QRect, screen);
        QFETCH(double, ratio);
        QFETCH(QRect, kept);
        QFETCH(QMargins, frame);
        QFETCH(QPoint, position);
        QFETCH(QSize, size);
        const WindowPlacement placed =
            ::restored_placement(kept, QSize(500, 400), ScreenArea{screen, screen, ratio}, frame);
        QCOMPARE(placed.position, position);
        QCOMPARE(placed.size, size);
    }
};

// Makes a main() without an application object, so a test that needs widgets or a screen cannot be
// added here without another macro.
QTEST_APPLESS_MAIN(TestPlacement)
#include "test_placement.moc"

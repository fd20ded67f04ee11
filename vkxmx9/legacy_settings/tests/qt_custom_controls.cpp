// The custom controls of the settings windows: zone events and picture of the tolerance bar, the data-aware
// spin edits on a memory table, and the titled string grid.
#include "DBSpinEdit.h"
#include "ToleranceBar.h"
#include "emiSGrid.h"
#include "vkxDBSpinEdit2.h"

#include <MemTable.h>

#include <QLineEdit>
#include <QTest>

#include <stdexcept>

class CustomControlsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row holds a start value, a target value and the comma-joined names of the zone events
    // expected for the move between them. With tolerances 60 and 85, moving from 10 to 95 crosses
    // both edges but only RiseAboveHigh is expected. Moving from 95 to 150 clamps to 100 and stays
    // above 85, so nothing fires.
    void zoneEvents_data() {
        QTest::addColumn<float>("from");
        QTest::addColumn<float>("to");
        QTest::addColumn<QString>("fired");
        QTest::newRow("rise above low") << 50.f << 70.f << "RiseAboveLow";
        QTest::newRow("fall below high") << 90.f << 80.f << "FallBelowHigh";
        QTest::newRow("fall below low") << 70.f << 50.f << "FallBelowLow";
        QTest::newRow("rise above high") << 70.f << 90.f << "RiseAboveHigh";
        // Crossing both edges at once: only the edge events of the first group fire.
        QTest::newRow("jump up") << 10.f << 95.f << "RiseAboveHigh";
        QTest::newRow("jump down") << 95.f << 10.f << "FallBelowLow";
        QTest::newRow("inside the zone") << 65.f << 70.f << "";
        QTest::newRow("clamped above max, no crossing") << 95.f << 150.f << "";
    }
    // The four handlers are attached only after the first setValue, so moving to the start value
    // is never recorded. Only the move to the target value is collected and compared.
    void zoneEvents() {
        QFETCH(float, from);
        QFETCH(float, to);
        QFETCH(QString, fired);
        TToleranceBar bar; // tolerances 60 and 85, range 0..100
        // Puts the bar at the start position before any handler can record a crossing.
        bar.setValue(from);
        QStringList events;
        bar.onRiseAboveLow = [&](TToleranceBar&) { events << "RiseAboveLow"; };
        bar.onFallBelowLow = [&](TToleranceBar&) { events << "FallBelowLow"; };
        bar.onRiseAboveHigh = [&](TToleranceBar&) { events << "RiseAboveHigh"; };
        bar.onFallBelowHigh = [&](TToleranceBar&) { events << "FallBelowHigh"; };
        bar.setValue(to);
        QCOMPARE(events.join(','), fired);
        // Zone events are switched off and the bar moves back to the start value. For every row
        // with an expected event, this move crosses an edge again, so an empty list shows the
        // switch works.
        bar.setEnableZoneEvents(false);
        events.clear();
        bar.setValue(from);
        QVERIFY(events.isEmpty());
    }

    // setValue(150) stores only the maximum of 100 and fires onChange once. The text still shows
    // 150 with one decimal and " %", and the ">>" mark flags the overflow.
    void valueAboveRangeShowsFullBarAndMark() {
        TToleranceBar bar;
        bar.resize(200, 30);
        int changes = 0;
        bar.onChange = [&](TToleranceBar&) { ++changes; };
        bar.setValue(150);
        QCOMPARE(bar.Value(), 100.f);
        QCOMPARE(changes, 1);
        QCOMPARE(bar.overflowMark(), QStringLiteral(">>"));
        QCOMPARE(bar.valueText(), QLocale().toString(150.0, 'f', 1) + QStringLiteral(" %"));
        // The value bar reaches the right end: above the upper tolerance its colour fills 85..100 too.
        const QImage& img = bar.picture();
        // Pixel row 3 is sampled. Both 92, above the upper edge, and 30, below the lower one, must
        // be Qt::yellow. Point 70, inside the 60..85 zone, must show the blend colour.
        QCOMPARE(img.pixelColor(bar.position(92), 3), QColor(Qt::yellow));
        QCOMPARE(img.pixelColor(bar.position(30), 3), QColor(Qt::yellow));
        QCOMPARE(img.pixelColor(bar.position(70), 3), bar.blendColour());
        // The mark is drawn near the right edge: some pixel there is dark.
        bool dark = false;
        // Scans from 20 to 4 pixels left of the right edge, skipping 5 rows at the top and bottom,
        // for any pixel with a lightness under 60.
        for (int x = img.width() - 20; x < img.width() - 3; ++x)
            for (int y = 5; y < img.height() - 5; ++y)
                dark = dark || img.pixelColor(x, y).lightness() < 60;
        QVERIFY(dark);
        // -5 lies below the minimum 0, so the mark flips to "<<". Then 50 is in range and clears
        // the mark to an empty string.
        bar.setValue(-5);
        QCOMPARE(bar.overflowMark(), QStringLiteral("<<"));
        bar.setValue(50);
        QCOMPARE(bar.overflowMark(), QString());
        // Inside the zone: value bar below the lower edge, blend up to the value, tolerance colour above it.
        bar.setValue(70);
        // With the value at 70, point 75 lies above the value and must show the tolerance colour.
        // Point 65 lies between the lower edge 60 and the value and must show the blend colour.
        QCOMPARE(bar.picture().pixelColor(bar.position(75), 3), bar.ColorTolerance());
        QCOMPARE(bar.picture().pixelColor(bar.position(65), 3), bar.blendColour());
    }

    // Each limit setter throws std::invalid_argument when the new limit would pass the other
    // limit. A maximum of -1 is below the minimum 0, and a minimum of 101 is above the maximum
    // 100. The failed calls leave the limits as they were.
    void rangeAndFormatRules() {
        TToleranceBar bar;
        try {
            bar.setMaxValue(-1);
            QFAIL("no exception");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString(e.what()),
                     "TTolerancebar.MaxValue has to be higher than TTolerancebar.MinValue!");
        }
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, bar.setMinValue(101));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, bar.SetMinMaxValue(1, 2));
        bar.setMaxValue(0); // equal limits are allowed; every position is then 0
        QCOMPARE(bar.position(50), 0);
        // Transparency above 1 is clamped to 1.0. A format with no digit placeholder is replaced
        // by "#,##0.0 %", while "0.00 ppm" is kept exactly as given.
        bar.setTransparencyTolerance(3);
        QCOMPARE(bar.TransparencyTolerance(), 1.0);
        bar.setDisplayFormat(QStringLiteral("no digits"));
        QCOMPARE(bar.DisplayFormat(), QStringLiteral("#,##0.0 %"));
        bar.setDisplayFormat(QStringLiteral("0.00 ppm"));
        QCOMPARE(bar.DisplayFormat(), QStringLiteral("0.00 ppm"));
        // A size of 3 by 2 is raised to at least 12 by 5.
        bar.resize(3, 2);
        QCOMPARE(bar.size(), QSize(12, 5));
    }

    // The edit writes to the "Gain" field of the current record. Typing 2000 is clamped to the
    // maximum 1200 and posted, which leaves the table in Browse. Text that is not a number counts
    // as 0 and is clamped to 400. With both limits 0 there is no clamping, so the 0 is stored.
    void realSpinEditClampsAndRefuses() {
        MemTable t;
        t.addField("Gain", TFieldType::ftFloat);
        t.open();
        t.append();
        t.setValue(u"Gain", 800.0);
        t.post();
        TvkxDBSpinEdit2 edit;
        edit.setDataSource(&t);
        edit.setDataField("Gain");
        edit.setMinValue(400);
        edit.setMaxValue(1200);
        QCOMPARE(edit.Value(), 800.0);
        // Puts the text straight into the inner QLineEdit and sends a FocusOut to the edit itself,
        // which commits the text to the table.
        const auto typeAndLeave = [&](const QString& text) {
            edit.show();
            edit.setFocus();
            edit.findChild<QLineEdit*>()->setText(text);
            QFocusEvent out(QEvent::FocusOut);
            QCoreApplication::sendEvent(&edit, &out);
        };
        typeAndLeave("2000");
        QCOMPARE(t.state(), MemTable::State::Browse);
        QCOMPARE(t.value(u"Gain").toDouble(), 1200.0);
        typeAndLeave("no number");
        QCOMPARE(t.value(u"Gain").toDouble(), 400.0); // 0, clamped to the range
        edit.setMinValue(0);
        edit.setMaxValue(0); // no range
        typeAndLeave("no number");
        QCOMPARE(t.value(u"Gain").toDouble(), 0.0);
        // Steps from the typed number, clamped.
        edit.setMinValue(0);
        edit.setMaxValue(10);
        edit.setIncrement(4);
        edit.findChild<QLineEdit*>()->setText("8");
        // From the typed 8 with an increment of 4, one step gives 12, which is clamped to 10. The
        // value reaches the table without any focus change.
        edit.stepBy(1);
        QCOMPARE(t.value(u"Gain").toDouble(), 10.0);
        // Changing decimals reformats the shown value in the default locale, so 10 is shown with
        // two decimals.
        edit.setDecimals(2);
        QCOMPARE(edit.findChild<QLineEdit*>()->text(), QLocale().toString(10.0, 'f', 2));

        // Decimals outside 0..5 and an increment of 0 throw with the exact messages. The failed
        // setters keep the earlier values 2 and 4.
        try {
            edit.setDecimals(6);
            QFAIL("no exception");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString(e.what()), "TvkxDBSpinEdit.Decimals can only assume values between 0 and 5.");
        }
        try {
            edit.setIncrement(0);
            QFAIL("no exception");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString(e.what()), "TvkxDBSpinEdit.Increment can only be higher than 0.");
        }
        QCOMPARE(edit.Decimals(), 2);
        QCOMPARE(edit.Increment(), 4.0);
    }

    // Both edits follow the table's current record. Moving to the second row shows N as 2.
    // stepBy(5) puts the table into Edit, and the FocusOut posts 7 and returns it to Browse. Going
    // back to the first row shows 1.
    void integerSpinEditFollowsRows() {
        MemTable t;
        t.addField("N", TFieldType::ftInteger);
        t.addField("P", TFieldType::ftFloat);
        t.open();
        t.appendRecord({1, 1500.0});
        t.appendRecord({2, 2500.0});
        t.first();
        TDBSpinEdit n, p;
        n.setRange(0, 100);
        // The range of p is set wide enough for 1500 and 2500 before it is bound.
        p.setRange(0, 1000000);
        n.setDataSource(&t);
        n.setDataField("N");
        p.setDataSource(&t);
        p.setDataField("P");
        QCOMPARE(p.value(), 1500);
        t.next();
        QCOMPARE(n.value(), 2);
        n.stepBy(5);
        QCOMPARE(t.state(), MemTable::State::Edit);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(&n, &out);
        QCOMPARE(t.state(), MemTable::State::Browse);
        QCOMPARE(t.value(u"N").toInt(), 7);
        t.first();
        QCOMPARE(n.value(), 1);
    }

    // Column titles fill row 0 and row titles fill column 0. cell takes the column first: cell(1,
    // 0) is the title of column 1 and cell(0, 2) the title of row 2.
    void gridTitlesAndAlignment() {
        TEmiStringGrid grid;
        grid.setRowCount(3);
        grid.setColumnCount(3);
        grid.setColTitles({"", "Start", "Stop"});
        grid.setRowTitles({"", "1", "2"});
        QCOMPARE(grid.cell(1, 0), QStringLiteral("Start"));
        QCOMPARE(grid.cell(0, 2), QStringLiteral("2"));

        // The order matters. First multi-line is turned on. Then a middle alignment turns it off.
        // Turning it on again rewrites the alignment to the top row, after which cell (1, 1) wraps
        // words.
        grid.setDefaultMultiLineCells(true);
        grid.setDefaultCellsAlignment(TEmiStringGrid::caCenter); // multi-line only for top alignments
        QVERIFY(!grid.DefaultMultiLineCells());
        grid.setDefaultMultiLineCells(true); // a middle alignment moves to the top of its column
        QCOMPARE(grid.DefaultCellsAlignment(), TEmiStringGrid::caTopCenter);
        QVERIFY(grid.cellLook(1, 1, false).flags & Qt::TextWordWrap);

        // The handler may override alignment, brush and font for each cell. It changes only row 2,
        // to red with bottom-right alignment.
        grid.OnGetCellColor = [](TEmiStringGrid&, int row, int, bool, TEmiStringGrid::TCellAlignment& a,
                                 bool&, QBrush& brush, QFont&) {
            if (row == 2) {
                a = TEmiStringGrid::caBottomRight;
                brush = QBrush(Qt::red);
            }
        };
        const auto look = grid.cellLook(2, 1, false);
        QCOMPARE(look.brush.color(), QColor(Qt::red));
        // The cell is single-line even though multi-line is the default, because the handler's
        // bottom alignment is not a top one.
        QCOMPARE(look.flags, int(Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine));
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn. zoneEvents_data feeds
// zoneEvents one row at a time.
QTEST_MAIN(CustomControlsTest)
#include "qt_custom_controls.moc"

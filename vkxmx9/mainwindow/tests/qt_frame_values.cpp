// What the device frame shows of a stored measurement: results the device marked "no value" (-1000) are
// listed empty, and the calendar of an empty date field opens at today.
#include "MainWindowTestSupport.h"

#include "DataGrid.h"
#include "FieldEditors.h"
#include "TFrame_all.h"

#include <QCalendarWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>

using G = TVkxDeviceType_general;

// Each slot builds its own program in a fresh temporary directory, so the two tests share no
// database, window or frame state.
class FrameValuesTest : public QObject {
    Q_OBJECT
private slots:
    void noValueResultsAreListedEmpty() {
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        // Three KLV measurements; the update then gives K1 the no-value marker, K2 2.5 and K3
        // zero, so the test shows that only -1000 is listed empty and that a real zero is still
        // shown as a number.
        for (const char* serial : {"K1", "K2", "K3"})
            p.addMeasurement(QStringLiteral("KLV"), QString::fromLatin1(serial));
        QVERIFY(QSqlQuery(p.dm->UniConnection1())
                    .exec(QStringLiteral("UPDATE Data SET Result1 = CASE SerialNo WHEN 'K1' THEN -1000 "
                                         "WHEN 'K2' THEN 2.5 ELSE 0 END")));
        // Clicking the KLV device type makes its frame current; the cast yields null and the test
        // stops if another kind of frame is shown.
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        const QAbstractItemModel* list = frame->DBGrid1->model();
        // Finds a column by the field name the grid reports under GridRoles::FieldName, not by the
        // header text; -1 means no column shows the field, which the check below rejects before
        // any index is built from it.
        const auto column = [list](const char* field) {
            for (int c = 0; c < list->columnCount(); ++c)
                if (list->headerData(c, Qt::Horizontal, GridRoles::FieldName).toString() == QLatin1String(field))
                    return c;
            return -1;
        };
        QVERIFY(column("Result1") >= 0 && column("SerialNo") >= 0);
        // Each row becomes "serial=shown text" and the list is sorted, so the comparison does not
        // depend on row order; K2 is expected as 2.5 with two decimals in the current locale, for
        // example "2,50" under a German locale.
        QStringList shown;
        for (int row = 0; row < list->rowCount(); ++row)
            shown << list->index(row, column("SerialNo")).data().toString() + u'=' +
                         list->index(row, column("Result1")).data().toString();
        shown.sort();
        QCOMPARE(shown, (QStringList{"K1=", "K2=" + QLocale().toString(2.5, 'f', 2),
                                     "K3=" + QLocale().toString(0.0, 'f', 2)}));
    }

    void emptyDateFieldsCalendarOpensAtToday() {
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("K1"));
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        // The window must be shown for the date field to become visible and take the mouse click;
        // QTRY_VERIFY waits until the tab switch has made it visible.
        p.window->show();
        frame->PageControl1->setCurrentWidget(frame->TabSheet5);
        auto* date = frame->TabSheet5->findChild<DateFieldEdit*>(QStringLiteral("FDate1"));
        QVERIFY(date);
        QTRY_VERIFY(date->isVisible());
        QVERIFY(date->isEmpty());
        // The calendar opens from the field's arrow.
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 4, date->height() / 2));
        QCalendarWidget* calendar = date->calendarWidget();
        QTRY_VERIFY(calendar->isVisible());
        // With no value, the selected day and the shown year and month must all be today; year and
        // month are checked separately because the page shown can differ from the selected date.
        QCOMPARE(calendar->selectedDate(), QDate::currentDate());
        QCOMPARE(calendar->yearShown(), QDate::currentDate().year());
        QCOMPARE(calendar->monthShown(), QDate::currentDate().month());
        // Closing the calendar's top-level window is the only step between opening it and the
        // checks below.
        calendar->window()->close();
        // Opening the calendar picks nothing: the field stays empty.
        QVERIFY(date->isEmpty());
        QVERIFY(date->value().isNull());
    }
};

QTEST_MAIN(FrameValuesTest)
#include "qt_frame_values.moc"

/*
 * Tests for the print, chart and export menus of the Vortan family. Each test builds a Setup,
 * fills the menus with LadeMenuDruckenUndExport, then triggers actions while the scripted dialog
 * replies in s.db.ui stand in for the user. The texts, answers and files queues are used up in
 * order. Checks then read the template stores, the captured messages and questions, and the ini
 * file. The menus must be loaded before any entry is looked up or triggered, because the entries
 * are built from the stored templates.
 */
#include "IniFile.h"
#include "RecordCopy.h"
#include "TFrmAnsichtMessung.h"
#include "TemplateMenus.h"
#include "TemplateStore.h"
#include "TfrmReportDesigner.h"

#include "tests/TemplateMenusSetup.h"

#include <QChart>
#include <QFile>
#include <QLineSeries>
#include <QMenu>
#include <QtTest>

class TemplateMenusTest : public QObject {
    Q_OBJECT

private:
    struct Setup : TemplateMenusSetup {
        QStringList shownCharts;

        Setup() {
            // Instead of opening a window, records the title and the first y of every series, such
            // as "[SYS_STANDARD]:10,20,30,40,50". Tests can then check which chart was shown and
            // with which rows. Every series is assumed to be an XY series.
            menus->showChartWindow = [this](TFrmAnsichtMessung& w) {
                QStringList points;
                for (QAbstractSeries* s : w.chart()->series())
                    points << QString::number(qobject_cast<QXYSeries*>(s)->at(0).y());
                shownCharts << w.windowTitle() + ":" + points.join(",");
            };
            // New and copied reports open in the designer; closing it at once keeps them as made.
            menus->showDesigner = [](TfrmReportDesigner&) {};
        }
        // A new store is made on each call, so every check reads what the database holds at that
        // moment.
        TemplateStore reports() { return TemplateStore(*db.dm, "Vortan", TemplateStore::Kind::Report); }
        TemplateStore charts() { return TemplateStore(*db.dm, "Vortan", TemplateStore::Kind::Chart); }
    };

    // Captions of a menu's entries after the named fixed item (all entries without one).
    static QStringList entries(QMenu* menu, const QString& after = {}) {
        QStringList list;
        // With no name given, every action is listed. Otherwise the switch flips only after the
        // named action itself, so that action is left out. With the actions A, FEST1 and B,
        // entries(menu, "FEST1") gives only B.
        bool on = after.isEmpty();
        for (QAction* a : menu->actions()) {
            if (on)
                list << a->text();
            if (a->objectName() == after)
                on = true;
        }
        return list;
    }

private slots:
    // Loading the menus a second time must not add entries twice. The expected lists begin with
    // SYS_STANDARD, which this test does not insert.
    void fillingTwiceGivesOneEntryEach() {
        Setup s;
        for (const char* name : {"SYSTEM", "sys1", "AB"})
            s.db.sql(QString("INSERT INTO Reports (Type, Text) VALUES ('Vortan', '%1')").arg(name));
        s.charts().add("sys_Druck", {});
        // An empty file named Kunden.EXP-Vortan is enough for "Kunden" to be listed under export.
        QFile spec(s.db.dm->IniDateiPfad + "/Kunden.EXP-Vortan");
        QVERIFY(spec.open(QIODevice::WriteOnly));
        spec.close();
        s.menus->LadeMenuDruckenUndExport();
        s.menus->LadeMenuDruckenUndExport();
        const QStringList all = {"SYS_STANDARD", "SYSTEM", "sys1", "AB"};
        QCOMPARE(entries(s.menus->BerichtDrucken, "FEST1"), all);
        QCOMPARE(entries(s.menus->FEST6), all);
        QCOMPARE(entries(s.menus->FEST7), all);
        QCOMPARE(entries(s.menus->FEST4), all);
        QCOMPARE(entries(s.menus->FEST5), all);
        QCOMPARE(entries(s.menus->FEST3), QStringList{"sys1"});
        // The four report names plus eight other actions of the print menu.
        QCOMPARE(entries(s.menus->BerichtDrucken).size(), 8 + 4);
        QCOMPARE(entries(s.menus->Grafik, "DFEST0"), QStringList({"SYS_STANDARD", "sys_Druck"}));
        QCOMPARE(entries(s.menus->DFEST4), QStringList({"SYS_STANDARD", "sys_Druck"}));
        QCOMPARE(entries(s.menus->PopupMenuExport, "N4"), QStringList{"Kunden"});
        QCOMPARE(entries(s.menus->EXP_FEST2), QStringList{"Kunden"});
    }

    void reportCommandsThroughTheMenus() {
        Setup s;
        s.menus->LadeMenuDruckenUndExport();
        // New: an empty name, a system name, then a good one; then the same name in other letters.
        s.db.ui.texts = {"", "SYS_Eigen", "Kunde"};
        s.menus->FEST2->trigger();
        s.menus->FEST2->trigger();
        s.menus->FEST2->trigger();
        s.db.ui.texts = {"KUNDE"};
        s.menus->FEST2->trigger();
        // "KUNDE" is refused as a duplicate of "Kunde", so the name check ignores letter case,
        // while the SYS check does not.
        QCOMPARE(s.db.ui.messages,
                 QStringList({"Fehler:  Report Name: ",
                              "Namen, die mit \"SYS\" beginnen, sind den Systemvorlagen vorbehalten.",
                              "Ein Bericht mit diesem Namen ist bereits vorhanden."}));
        QCOMPARE(s.reports().names(), QStringList({"SYS_STANDARD", "Kunde"}));
        // A report made with New is marked as the user's own document, not a system one.
        QVERIFY(TemplateDocument::fromBlob(s.reports().find("Kunde")->report).isOwn());
        QCOMPARE(entries(s.menus->FEST5), QStringList({"SYS_STANDARD", "Kunde"}));
        // Only "SYS" as written is a system report: "Sys_Eigen" is the user's own, with its edit entry.
        s.db.ui.messages.clear();
        s.db.ui.texts = {"Sys_Eigen"};
        s.menus->FEST2->trigger();
        QCOMPARE(s.db.ui.messages, QStringList());
        QCOMPARE(entries(s.menus->FEST3), QStringList({"Kunde", "Sys_Eigen"}));
        // The single yes confirms the deletion that the FEST5 entry asks about.
        s.db.ui.answers = {true};
        entry(s.menus->FEST5, "Sys_Eigen")->trigger();
        QCOMPARE(s.reports().names(), QStringList({"SYS_STANDARD", "Kunde"}));

        // Copy from the entry of the system template; delete from the entry (the menu is rebuilt while its
        // entry runs).
        s.db.ui.texts = {"Kopie"};
        entry(s.menus->FEST6, "SYS_STANDARD")->trigger();
        QCOMPARE(s.reports().find("Kopie")->report, s.reports().find("SYS_STANDARD")->report);
        QCOMPARE(s.reports().find("Kopie")->info, s.reports().find("SYS_STANDARD")->info);
        QVERIFY(!s.reports().find("Kopie")->info.isEmpty());
        // The first trigger is declined and keeps "Kunde" but still asks the question; the second
        // trigger deletes it.
        s.db.ui.answers = {false, true};
        entry(s.menus->FEST5, "Kunde")->trigger();
        QCOMPARE(s.db.ui.questions.last(), QString("Report \"Kunde\" löschen?"));
        entry(s.menus->FEST5, "Kunde")->trigger();
        QCOMPARE(s.reports().names(), QStringList({"SYS_STANDARD", "Kopie"}));
        QCOMPARE(entries(s.menus->FEST5), QStringList({"SYS_STANDARD", "Kopie"}));

        // Export and import keep the bytes; default template per menu number.
        const QString file = s.db.tempPath() + "/kopie.json";
        // Only the proposed name "Kopie" gets a path; any other name returns an empty string, as
        // if the dialog were cancelled.
        s.menus->saveFileName = [&](const QString&, const QString& proposed, const QString&) {
            return proposed == "Kopie" ? file : QString();
        };
        entry(s.menus->FEST7, "Kopie")->trigger();
        QCOMPARE(dbtest::fileBytes(file), s.reports().find("Kopie")->report);
        s.db.ui.files = {file};
        s.db.ui.texts = {"Wieder"};
        s.menus->FEST8->trigger();
        QCOMPARE(s.reports().find("Wieder")->report, s.reports().find("Kopie")->report);
        s.db.ui.answers = {true};
        entry(s.menus->FEST4, "Wieder")->trigger();
        // The default report is written under the DefaultPrint key that joins the family and the
        // number 3.
        QCOMPARE(IniFile(s.db.dm->IniDateiFileName).readString("DefaultPrint", "Vortan_3"),
                 QString("Wieder"));
    }

    void chartCommandsAndTheChartWindow() {
        Setup s;
        // The lowercase "sys_Druck" does not count as a system chart, so it can be deleted later
        // while SYS_STANDARD is refused.
        s.charts().add("sys_Druck", {});
        s.menus->LadeMenuDruckenUndExport();

        // System charts are protected by their exact prefix only.
        entry(s.menus->DFEST4, "SYS_STANDARD")->trigger();
        QCOMPARE(s.db.ui.messages.last(), QString("Systemdiagramme können nicht gelöscht werden!"));
        s.db.ui.answers = {true};
        entry(s.menus->DFEST4, "sys_Druck")->trigger();
        QCOMPARE(s.charts().names(), QStringList{"SYS_STANDARD"});
        QCOMPARE(entries(s.menus->Grafik, "DFEST0"), QStringList{"SYS_STANDARD"});

        // Six measurements: the limit message and no window; five: series 0 to 4 from the five rows.
        ReadoutTables& ro = s.db.dm->Readout;
        // Measurement n stores the value n*10+i in series i. Series 0 of measurements 1 to 5
        // therefore gives 10 to 50, and measurement 1's own series give 10 to 14.
        for (int n = 1; n <= 6; ++n) {
            for (int i = 0; i < 5; ++i) {
                ro.Messdaten(i).emptyTable();
                ro.Messdaten(i).appendRecord(
                    {QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC), n * 10.0 + i});
            }
            SqlRow row = newMeasurementRow(*s.db.dm);
            s.selected << row.insert().toLongLong();
            ro.SaveMessTable2(*s.db.dm, s.selected.last());
        }
        s.current = s.selected.first();
        entry(s.menus->Grafik, "SYS_STANDARD")->trigger();
        QCOMPARE(s.db.ui.messages.last(),
                 QString("Es können max. 5 Messungen in einem Diagramm angezeigt werden."));
        QVERIFY(s.shownCharts.isEmpty());
        // Dropping the sixth measurement leaves exactly five, the most a chart accepts.
        s.selected.removeLast();
        entry(s.menus->Grafik, "SYS_STANDARD")->trigger();
        QCOMPARE(s.shownCharts, QStringList{"[SYS_STANDARD]:10,20,30,40,50"});

        // A chart beginning with "SYS" in any case could not be edited in the chart window: refused.
        s.db.ui.texts = {"sys_Kopie"};
        // Unlike report names, chart names are refused for "SYS" in any letter case.
        entry(s.menus->DFEST5, "SYS_STANDARD")->trigger();
        QCOMPARE(s.db.ui.messages.last(),
                 QString("Namen, die mit \"SYS\" beginnen, sind den Systemvorlagen vorbehalten."));
        QCOMPARE(s.charts().names(), QStringList{"SYS_STANDARD"});
        // The chart button opens the default chart of the kind and menu number, set through the menu.
        s.db.ui.texts = {"Mein Diagramm"};
        entry(s.menus->DFEST5, "SYS_STANDARD")->trigger();
        QCOMPARE(s.shownCharts.last(), QString("[Mein Diagramm]:10,20,30,40,50"));
        s.db.ui.answers = {true};
        // Makes "Mein Diagramm" the default chart; it is stored as CHART/Vortan3.
        entry(s.menus->DFEST3, "Mein Diagramm")->trigger();
        QCOMPARE(IniFile(s.db.dm->IniDateiFileName).readString("CHART", "Vortan3"), QString("Mein Diagramm"));
        s.selected.clear();
        // With no selection, the default chart shows the current measurement's five series, 10 to
        // 14.
        s.menus->LadeDiagramm({});
        QCOMPARE(s.shownCharts.last(), QString("[Mein Diagramm]:10,11,12,13,14"));
    }
};

QTEST_MAIN(TemplateMenusTest)
#include "qt_template_menus.moc"

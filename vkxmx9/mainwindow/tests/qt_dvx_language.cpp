// The DVX page follows a change of language at once, as the older families' frames do: with the overview,
// a measurement's details and its chart open, English chosen in the program's language menu leaves no German
// caption on the page (tabs, breadcrumbs, buttons, group titles, column titles, the texts' OK marks), and the
// chart's value axis writes its numbers as the lists do, without thousands separators.
#include "LanguageWalk.h"
#include "MainWindowTestSupport.h"
#include "ScreenTestSupport.h"

#include "DataGrid.h"
#include "DvxReadoutArea.h"
#include "TFrame_Adressen.h"
#include "TFrmDVX_Datenmodul.h"
#include "TFrm_BasePageControl.h"
#include "TFrm_DVXAnalysis.h"
#include "TFrm_DVXAnalysisDetails.h"
#include "TVKX_DVX_MEAS_Import.h"
#include "TfrmReportPreview.h"

#include <QAbstractButton>
#include <QChartView>
#include <QDirIterator>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QXmlStreamReader>

namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines "key=caption" of a caption file.
QHash<QString, QString> captionLines(const QString& path) {
    QHash<QString, QString> lines;
    for (const QString& line :
         QString::fromUtf8(fileBytes(path)).split(QRegularExpression(QStringLiteral("\r?\n"))))
        if (const qsizetype eq = line.indexOf(u'='); eq > 0)
            lines.insert(line.left(eq), line.mid(eq + 1));
    return lines;
}

// The German texts the program shows that English shows otherwise: the source texts of the shipped English
// translations and the German column captions of the DVX caption files with an English caption of their own.
// A German text that is also the English text of another one is left out.
QSet<QString> germanTexts() {
    QSet<QString> german, english;
    QDirIterator ts(QStringLiteral(MX9_VKXMX9_SOURCE_DIR), {QStringLiteral("*_en.ts")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (ts.hasNext()) {
        QXmlStreamReader xml(fileBytes(ts.next()));
        QString source;
        while (!xml.atEnd()) {
            if (!xml.readNextStartElement())
                continue;
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                const QString translation =
                    xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                if (!translation.isEmpty() && translation != source) {
                    german.insert(source);
                    english.insert(translation);
                }
            }
        }
    }
    const QDir captions(QStringLiteral(MX9_VKXMX9_SOURCE_DIR "/dvx/programfiles"));
    for (const QString& file : QDir(captions.filePath(QStringLiteral("captions_en")))
                                   .entryList({QStringLiteral("*.CDT")}, QDir::Files)) {
        const QHash<QString, QString> de = captionLines(captions.filePath(QStringLiteral("DVXCDT/") + file));
        const QHash<QString, QString> en =
            captionLines(captions.filePath(QStringLiteral("captions_en/") + file));
        for (auto it = en.cbegin(); it != en.cend(); ++it)
            if (const QString g = de.value(it.key());
                !g.isEmpty() && !it.value().isEmpty() && g != it.value()) {
                german.insert(g);
                english.insert(it.value());
            }
    }
    return german - english;
}

// Every caption a window shows: labels (the breadcrumbs without their arrow), buttons and their hints, group
// titles, the titles of the tabs shown and the column titles of the lists shown; each with where it is.
QList<std::pair<QString, QString>> shownCaptions(QWidget& window) {
    QList<std::pair<QString, QString>> shown;
    const auto add = [&shown](const QWidget* w, const QString& what, const QString& text) {
        if (!text.trimmed().isEmpty())
            shown.append({QStringLiteral("%1 %2 %3")
                              .arg(QLatin1String(w->metaObject()->className()), w->objectName(), what),
                          text});
    };
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            add(w, QStringLiteral("text"), QString(label->text()).remove(QStringLiteral(" -> ")));
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            add(w, QStringLiteral("text"), QString(button->text()).remove(u'&'));
        if (const auto* group = qobject_cast<const QGroupBox*>(w))
            add(w, QStringLiteral("title"), group->title());
        if (const auto* tabs = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    add(w, QStringLiteral("tab %1").arg(i), tabs->tabText(i));
        if (const auto* header = qobject_cast<const QHeaderView*>(w);
            header && header->orientation() == Qt::Horizontal && header->model())
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i))
                    add(w, QStringLiteral("column %1").arg(i),
                        header->model()->headerData(i, Qt::Horizontal).toString());
        add(w, QStringLiteral("hint"), w->toolTip());
    }
    return shown;
}

QStringList germanLeft(QWidget& window, const QSet<QString>& german) {
    QStringList left;
    for (const auto& [where, text] : shownCaptions(window))
        if (german.contains(text) || german.contains(text.trimmed()))
            left << where + QStringLiteral(": \"") + text + u'"';
    return left;
}

// The texts a chart view draws (its axes' labels among them).
QStringList chartTexts(QChartView& view) {
    QStringList texts;
    for (QGraphicsItem* item : view.scene()->items())
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item); t && t->isVisible())
            texts << t->toPlainText();
    return texts;
}

} // namespace

class DvxLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void englishChosenWithTheDvxPageOpenLeavesNoGermanOnIt() {
        QSet<QString> german = germanTexts();
        // The texts the page showed in German before (and the list is read).
        for (const char* text :
             {"Messungen", "Übersicht", "Diagramm", "Berichte", "Ergebnisse", "Bezeichnung", "Wert",
              "Adressen", "Zusatz", "Suchen", "Unterschrift", "Startzeit", "Startdatum"})
            QVERIFY2(german.contains(QString::fromUtf8(text)), text);

        QTemporaryDir root;
        ProgramUnderTest p(root.path(), 13, {"VKXMX9"}, true);
        // A stored measurement of the DVX device with texts, a signature and a chart channel.
        TFrmDVX_Datenmodul& dvx = *p.dvx;
        dvx.AddDevice(QStringLiteral("Quenda3"), QStringLiteral("100/00042"),
                      QStringLiteral("00:11:22:33:44:55"), 100);
        QSqlQuery device(dvx.connection());
        QVERIFY(device.exec(QStringLiteral("SELECT ID FROM Devices WHERE Serial = '100/00042'")) &&
                device.next());
        {
            DvxReadoutArea area;
            area.ImportMeasFile(dvx.MEAS_Import, fileBytes(QStringLiteral(MX9_DVX_MEAS_FILES "/report.kjw")),
                                {device.value(0).toString(), QStringLiteral("Quenda3"), 100}, false, dvx);
            area.Meas.first();
            area.Meas.edit();
            area.Meas.setValue(u"Save", true);
            area.Meas.post();
            dvx.SaveMeasAtDB(area.Meas, area.MeasData, area.Resultfields);
        }

        p.window->resize(1366, 740);
        p.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
        p.window->deviceButtons().at(3)->click();
        const auto pages = p.window->Panel2->findChildren<TFrm_BasePageControl*>();
        QCOMPARE(pages.size(), 1);
        TFrm_BasePageControl& page = *pages[0];
        auto* analysis = qobject_cast<TFrm_DVXAnalysis*>(page.activeFrame());
        QVERIFY(analysis);
        QTRY_COMPARE(analysis->SMDBGrid1->model()->rowCount(), 1);
        // The details through a double click on the measurement, then its chart through its tab.
        analysis->SMDBGrid1->setCurrentIndex(analysis->SMDBGrid1->model()->index(0, 1));
        emit analysis->SMDBGrid1->doubleClicked(analysis->SMDBGrid1->currentIndex());
        auto* details = qobject_cast<TFrm_DVXAnalysisDetails*>(page.activeFrame());
        QVERIFY(details);
        QTRY_VERIFY(details->isVisible());
        QTabBar* detailTabs = details->pcDetails->tabBar();
        QTest::mouseClick(detailTabs, Qt::LeftButton, {}, detailTabs->tabRect(1).center());
        QCOMPARE(details->pcDetails->currentWidget(), details->tbsDiagramm);
        QTRY_VERIFY(!details->DBChart1->chart()->series().isEmpty());
        // In German the page shows its German captions (the check sees them).
        QVERIFY(!germanLeft(*p.window, german).isEmpty());

        // English through the language menu.
        QAction* english = nullptr;
        for (QAction* a : p.window->Sprache1->actions())
            if (a->data().toInt() == 3)
                english = a;
        QVERIFY(english);
        english->trigger();
        QTRY_COMPARE(page.pcMain->tabText(0), QStringLiteral("Measurements"));
        QTRY_COMPARE(germanLeft(*p.window, german).join(u'\n'), QString());
        // The breadcrumbs: the overview and the measurement's kind in English.
        QCOMPARE(details->naviTexts(), QStringList({"Overview -> ", "Serviceability test FAST -> "}));

        // The chart drawn again in the language: its value axis without thousands separators.
        auto* view = details->DBChart1;
        QTRY_VERIFY(!view->chart()->series().isEmpty());
        QCoreApplication::processEvents();
        const QRegularExpression grouped(QStringLiteral("^-?\\d{1,3}([.,]\\d{3})+([.,]\\d+)?$"));
        const QStringList axis = chartTexts(*view);
        QVERIFY2(axis.filter(grouped).isEmpty(), qPrintable(axis.join(u'|')));

        // The details tab: results, texts with their OK marks, address and signature in English.
        QTest::mouseClick(detailTabs, Qt::LeftButton, {}, detailTabs->tabRect(0).center());
        QCOMPARE(details->pcDetails->currentWidget(), details->tbsDetails);
        QTRY_COMPARE(germanLeft(*p.window, german).join(u'\n'), QString());
        QStringList marks;
        for (int r = 0; r < details->vleTexte->rowCount(); ++r)
            marks << details->vleTexte->item(r, 1)->text();
        QVERIFY2(marks.contains(QStringLiteral("not OK")), qPrintable(marks.join(u'|')));
        // The results' names are shown whole: their column is as wide as the longest of them.
        QTableWidget* results = details->vleResults;
        QVERIFY(results->rowCount() > 0);
        for (int r = 0; r < results->rowCount(); ++r) {
            const QString name = results->item(r, 0)->text();
            QVERIFY2(results->fontMetrics().horizontalAdvance(name) < results->columnWidth(0),
                     qPrintable(name + QStringLiteral(" in %1 px").arg(results->columnWidth(0))));
        }

        // Back to the overview: its list and buttons in English as well; its list shows the measurement's
        // name as it was stored at its read.
        german.remove(details->meas().deviceMenu);
        details->backButton()->click();
        analysis = qobject_cast<TFrm_DVXAnalysis*>(page.activeFrame());
        QVERIFY(analysis);
        QTRY_VERIFY(analysis->isVisible());
        QTRY_COMPARE(germanLeft(*p.window, german).join(u'\n'), QString());
        p.window->ChangeLanguage(1);
    }

    // German -> English -> German through the language menu on each page the DVX button and the address
    // button lead to, the language changed while the page is shown: no caption, list entry or menu entry of
    // the other language stays, every breadcrumb and column title is whole.
    void eachPageFollowsGermanEnglishGerman() {
        const shownlanguage::Vocabulary words =
            shownlanguage::vocabulary(QStringLiteral(MX9_VKXMX9_SOURCE_DIR));
        for (const char* text : {"Drucken", "PDF speichern", "Startdruck", "Auswahl", "Vorname"})
            QVERIFY2(words.german.contains(QString::fromUtf8(text)), text);
        for (const char* text : {"Print", "Save PDF", "Start pressure", "First name"})
            QVERIFY2(words.english.contains(QString::fromUtf8(text)), text);

        QTemporaryDir root;
        ProgramUnderTest p(root.path(), 13, {"VKXMX9"}, true);
        storeMeasurement(*p.dvx);
        p.window->resize(1366, 740);
        p.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
        const auto choose = [&p](int language) {
            for (QAction* a : p.window->Sprache1->actions())
                if (a->data().toInt() == language)
                    a->trigger();
            QCoreApplication::processEvents();
        };
        // The overview's list shows the measurement's name as it was stored at its read.
        QSqlQuery name(p.dvx->connection());
        QVERIFY(name.exec(QStringLiteral("SELECT DeviceMenu FROM Meas")) && name.next());
        const QString stored = name.value(0).toString();
        QVERIFY(words.german.contains(stored));
        int step = 0;
        const auto followsTheLanguage = [&](const char* page) {
            for (const int language : {1, 3, 1}) {
                const bool english = language == 3;
                choose(language);
                QSet<QString> other = words.otherThan(english);
                if (QLatin1String(page) == u"overview")
                    other.remove(stored);
                const QString where =
                    QStringLiteral("%1 in %2: ").arg(QLatin1String(page), english ? u"English" : u"German");
                QTRY_COMPARE(where +
                                 shownlanguage::otherLanguage(*p.window, other, words.formsOtherThan(english))
                                     .join(u'\n'),
                             where);
                QTRY_COMPARE(where + shownlanguage::cutBreadcrumbs(*p.window).join(u'\n'), where);
                QCOMPARE(where + screentest::cutColumnTitles(*p.window).join(u'\n'), where);
                // (A label of no width, in a collapsed pane, draws nothing.)
                const auto cutLabels = [&p] {
                    QStringList cut = screentest::cutLabelsAndUnnamedBoxes(*p.window);
                    cut.removeIf([](const QString& c) { return c.endsWith(u" cut at 0 px"); });
                    return cut.join(u'\n');
                };
                QTRY_COMPARE(where + cutLabels(), where);
                QTRY_COMPARE(where + shownlanguage::cutButtons(*p.window).join(u'\n'), where);
                ++step;
                QVERIFY(!screentest::save(*p.window, QStringLiteral("dvx_switch_%1_%2_%3")
                                                         .arg(QString::fromLatin1(page).replace(u' ', u'_'))
                                                         .arg(step)
                                                         .arg(english ? u"en" : u"de"))
                             .isEmpty());
            }
        };

        p.window->deviceButtons().at(3)->click();
        const auto pages = p.window->Panel2->findChildren<TFrm_BasePageControl*>();
        QCOMPARE(pages.size(), 1);
        TFrm_BasePageControl& page = *pages[0];
        auto* analysis = qobject_cast<TFrm_DVXAnalysis*>(page.activeFrame());
        QVERIFY(analysis);
        QTRY_COMPARE(analysis->SMDBGrid1->model()->rowCount(), 1);
        analysis->SMDBGrid1->setCurrentIndex(analysis->SMDBGrid1->model()->index(0, 1));
        followsTheLanguage("overview");
        if (QTest::currentTestFailed())
            return;
        // The read-out's device list titles its choice column in the language shown.
        const auto choiceTitle = [analysis] {
            const QAbstractItemModel* devices = analysis->SMDBGrid4->model();
            for (int c = 0; c < devices->columnCount(); ++c)
                if (devices->headerData(c, Qt::Horizontal, GridRoles::FieldName).toString() == u"Selected")
                    return devices->headerData(c, Qt::Horizontal).toString();
            return QString();
        };
        QCOMPARE(choiceTitle(), QStringLiteral("Auswahl"));
        choose(3);
        QCOMPARE(choiceTitle(), QStringLiteral("Selected"));
        choose(1);
        QCOMPARE(choiceTitle(), QStringLiteral("Auswahl"));

        emit analysis->SMDBGrid1->doubleClicked(analysis->SMDBGrid1->currentIndex());
        auto* details = qobject_cast<TFrm_DVXAnalysisDetails*>(page.activeFrame());
        QVERIFY(details);
        QTRY_VERIFY(details->isVisible());
        QCOMPARE(details->meas().deviceMenu, stored);
        followsTheLanguage("details");
        if (QTest::currentTestFailed())
            return;
        // The results are named as the English report names them.
        choose(3);
        QStringList names;
        for (int r = 0; r < details->vleResults->rowCount(); ++r)
            names << details->vleResults->item(r, 0)->text();
        QVERIFY2(names.contains(QStringLiteral("Start pressure")), qPrintable(names.join(u'|')));
        choose(1);

        QTabBar* tabs = details->pcDetails->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QTRY_VERIFY(!details->DBChart1->chart()->series().isEmpty());
        followsTheLanguage("chart");
        if (QTest::currentTestFailed())
            return;

        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        QCOMPARE(details->pcDetails->currentWidget(), details->tbsReports);
        QTRY_VERIFY(details->preview());
        followsTheLanguage("report");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(details->preview()->PrintButton->text(), QStringLiteral("Drucken"));
        QCOMPARE(details->preview()->PdfButton->text(), QStringLiteral("PDF speichern"));
        QVERIFY2(details->preview()->PageInfo->text().startsWith(QStringLiteral("1 Seite")),
                 qPrintable(details->preview()->PageInfo->text()));
        // The report made after a change names the results and phases in that language, and only in that one.
        const auto reportTexts = [details] {
            QStringList texts;
            const ReportData& data = *details->openedReport().data;
            for (int n = 0; const MemTable* t = data.namedTable(QStringLiteral("Resultdata%1").arg(n)); ++n)
                for (int r = 0; r < t->recordCount(); ++r)
                    texts << t->valueAt(r, t->fieldIndex(u"BezErg")).toString()
                          << t->valueAt(r, t->fieldIndex(u"Phase")).toString();
            return texts;
        };
        for (const int language : {3, 1}) {
            choose(language);
            QVERIFY(details->preview() && details->openedReport().data);
            const QStringList texts = reportTexts();
            QVERIFY2(texts.contains(language == 3 ? QStringLiteral("Start pressure")
                                                  : QStringLiteral("Startdruck")),
                     qPrintable(texts.join(u'|')));
            for (const QString& text : texts)
                QVERIFY2(!words.otherThan(language == 3).contains(text) && !text.startsWith(u"MEAS_RESULT_"),
                         qPrintable(text + QStringLiteral(" in ") + texts.join(u'|')));
        }

        // The address list.
        p.window->findChild<QToolButton*>(QStringLiteral("AdressenButton"))->click();
        QTRY_VERIFY(p.window->Panel2->findChild<TFrame_Adressen*>());
        followsTheLanguage("addresses");
        if (QTest::currentTestFailed())
            return;
        const auto titles = [&p] {
            const QAbstractItemModel* list =
                p.window->Panel2->findChild<TFrame_Adressen*>()->DBGrid1->model();
            QStringList shown;
            for (int c = 0; c < list->columnCount(); ++c)
                shown << list->headerData(c, Qt::Horizontal).toString();
            return shown;
        };
        QVERIFY2(titles().contains(QStringLiteral("Vorname")), qPrintable(titles().join(u'|')));
        choose(3);
        QVERIFY2(titles().contains(QStringLiteral("First name")), qPrintable(titles().join(u'|')));
        choose(1);
    }

private:
    // A stored measurement of the DVX device with texts, a signature, results and a chart channel.
    static void storeMeasurement(TFrmDVX_Datenmodul& dvx) {
        dvx.AddDevice(QStringLiteral("Quenda3"), QStringLiteral("100/00042"),
                      QStringLiteral("00:11:22:33:44:55"), 100);
        QSqlQuery device(dvx.connection());
        QVERIFY(device.exec(QStringLiteral("SELECT ID FROM Devices WHERE Serial = '100/00042'")) &&
                device.next());
        DvxReadoutArea area;
        area.ImportMeasFile(dvx.MEAS_Import, fileBytes(QStringLiteral(MX9_DVX_MEAS_FILES "/report.kjw")),
                            {device.value(0).toString(), QStringLiteral("Quenda3"), 100}, false, dvx);
        area.Meas.first();
        area.Meas.edit();
        area.Meas.setValue(u"Save", true);
        area.Meas.post();
        dvx.SaveMeasAtDB(area.Meas, area.MeasData, area.Resultfields);
    }
};

QTEST_MAIN(DvxLanguageTest)
#include "qt_dvx_language.moc"

// The DVX page's device pages after a change of language, as the program's language menu makes it (the
// program's translation files installed, the DVX data module told): on the information, the settings
// overview, an option's editor, the measurement texts, the page that adds one and a stored measurement's
// details, German -> English -> German leaves no caption, list entry or menu entry of the other language,
// every breadcrumb whole and every column title whole.
#include "DataGrid.h"
#include "DeviceFrameFixture.h"
#include "DvxReadoutArea.h"
#include "LanguageWalk.h"
#include "ScreenTestSupport.h"
#include "ShownLanguage.h"
#include "TFrm_DVXAnalysis.h"
#include "TFrm_DVXAnalysisDetails.h"
#include "TfrmDatenModul.h"

#include <QChartView>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

using namespace devicetest;

namespace {

// MDE.CFG with one text in each of two menus: menu ordinal -> [[id, type, keep, print, label, nil]].
QByteArray twoMenus() {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> p(buffer);
    p.pack_map(2);
    for (const auto& [menu, label] : {std::pair{6, "Kunde"}, std::pair{8, "Leitung"}}) {
        p.pack(menu);
        p.pack_array(1);
        p.pack_array(6);
        p.pack(1);
        p.pack(1);
        p.pack(true);
        p.pack(false);
        p.pack(std::string(label));
        p.pack_nil();
    }
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

// Stores the measurement report.kjw of the device 100/00042 (a serviceability test FAST, read in German) with
// the shipped charts; its id.
QString storeMeasurement(DvxFixture& f) {
    DvxReadoutArea area;
    area.ImportMeasFile(f.dm->MEAS_Import,
                        dbtest::fileBytes(QStringLiteral(MX9_DVX_MEAS_FILES "/report.kjw")),
                        {f.deviceId(), QStringLiteral("Quenda3"), 100}, false, *f.dm);
    area.Meas.first();
    area.Meas.edit();
    area.Meas.setValue(u"Save", true);
    area.Meas.post();
    const QString id = area.Meas.value(u"ID").toString();
    f.dm->SaveMeasAtDB(area.Meas, area.MeasData, area.Resultfields);
    f.dm->CheckNewSystemCharts(true);
    return id;
}

// Switches the program's language as its language menu does.
struct ProgramLanguage {
    TfrmDatenModul program{nullptr};
    TFrmDVX_Datenmodul& dvx;
    void set(int language) {
        program.SetProgrammlanguage(language);
        dvx.SetProgrammlanguage(language);
        QLocale::setDefault(shownLocale());
        // The change reaches the windows as posted events.
        QApplication::processEvents();
        QApplication::processEvents();
    }
    ~ProgramLanguage() { set(1); }
};

} // namespace

TEST(DvxLanguageSwitch, EveryDevicePageFollowsGermanEnglishGerman) {
    const shownlanguage::Vocabulary words = shownlanguage::vocabulary(QStringLiteral(MX9_VKXMX9_SOURCE_DIR));
    // The check knows the texts these pages show in each language.
    for (const char* german : {"Einstellungen", "Hinzufügen", "Standard: ", "Gebrauchsfähigkeit G5952",
                               "Verbinden IR", "Gebrauchsfähigkeit Express"})
        ASSERT_TRUE(words.german.contains(QString::fromUtf8(german))) << german;
    ASSERT_TRUE(words.english.contains(QStringLiteral("Serviceability test FAST")));

    DeviceFixture dev(
        100,
        {{"/sdcard/EXT/TOKEN.JWT", "eyJhbGciOiJIUzI1NiJ9.device.token"}, {"/sdcard/MDE.CFG", twoMenus()}},
        false);
    const QString measId = storeMeasurement(dev.f);
    ConnectedPage connected(dev);
    TFrm_BasePageControl& page = *connected.page;
    ASSERT_TRUE(page.pcMain->isTabVisible(page.pcMain->indexOf(page.tbsConfig)));
    ProgramLanguage language{.dvx = *dev.f.dm};
    language.set(1);

    // Each page is reached in German; the language changes while it is shown.
    const struct {
        const char* name;
        std::function<void()> show;
    } pages[] = {
        {"information",
         [&] {
             page.pcMain->setCurrentWidget(page.tbsInfo);
             waitFor([&] { return page.activeFrame() && page.activeFrame()->LoadReady(); });
         }},
        {"settings",
         [&] {
             page.pcMain->setCurrentWidget(page.tbsConfig);
             waitFor([&] { return page.activeFrame() && page.activeFrame()->LoadReady(); });
         }},
        {"option editor",
         [&] {
             auto* overview = qobject_cast<TFrm_DVXConfig*>(page.activeFrame());
             ASSERT_NE(overview, nullptr);
             ASSERT_FALSE(overview->optionBars().isEmpty());
             click(overview->optionBars().at(0)->lbEntryName);
             QApplication::processEvents();
             ASSERT_NE(qobject_cast<TFrm_EditDVXConfig*>(page.activeFrame()), nullptr);
         }},
        {"measurement texts",
         [&] {
             page.pcMain->setCurrentWidget(page.tbsFreeText);
             auto* list = qobject_cast<TFrm_DVXMeasText*>(page.activeFrame());
             ASSERT_NE(list, nullptr);
             waitFor([&] { return list->LvMDE->topLevelItemCount() == 2; });
             ASSERT_EQ(list->LvMDE->topLevelItemCount(), 2);
         }},
        {"adding a text",
         [&] {
             auto* list = qobject_cast<TFrm_DVXMeasText*>(page.activeFrame());
             ASSERT_NE(list, nullptr);
             list->buAdd->click();
             QApplication::processEvents();
             ASSERT_NE(qobject_cast<TFrm_DVXAddMeasText*>(page.activeFrame()), nullptr);
         }},
        {"measurement details",
         [&] {
             page.pcMain->setCurrentWidget(page.tbsAnalysis);
             auto* overview = qobject_cast<TFrm_DVXAnalysis*>(page.activeFrame());
             ASSERT_NE(overview, nullptr);
             waitFor([&] { return overview->selectMeas(measId); });
             ASSERT_TRUE(overview->selectMeas(measId));
             // Opened by a double click on the measurement, its chart through its tab.
             emit overview->SMDBGrid1->doubleClicked(overview->SMDBGrid1->currentIndex());
             auto* details = qobject_cast<TFrm_DVXAnalysisDetails*>(page.activeFrame());
             ASSERT_NE(details, nullptr) << dev.f.ui.messages.join(u'|').toStdString();
             QTabBar* tabs = details->pcDetails->tabBar();
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
             ASSERT_EQ(details->pcDetails->currentWidget(), details->tbsDiagramm);
             waitFor([&] { return !details->DBChart1->chart()->series().isEmpty(); });
         }},
    };
    int pictures = 0;
    for (const auto& shown : pages) {
        SCOPED_TRACE(shown.name);
        shown.show();
        ASSERT_FALSE(HasFatalFailure());
        for (const int step : {1, 3, 1}) {
            const bool english = step == 3;
            SCOPED_TRACE(english ? "English" : "German");
            language.set(step);
            EXPECT_EQ(
                shownlanguage::otherLanguage(page, words.otherThan(english), words.formsOtherThan(english))
                    .join(u'\n'),
                QString());
            EXPECT_EQ(shownlanguage::cutBreadcrumbs(page).join(u'\n'), QString());
            EXPECT_EQ(screentest::cutColumnTitles(page).join(u'\n'), QString());
            // Labels and buttons whole once the layouts have taken the new texts (a label or button of no
            // size, in a collapsed pane, draws nothing).
            const auto cut = [&page] {
                QStringList found =
                    screentest::cutLabelsAndUnnamedBoxes(page) + shownlanguage::cutButtons(page);
                found.removeIf([](const QString& c) { return c.endsWith(u" cut at 0 px"); });
                return found.join(u'\n');
            };
            waitFor([&] { return cut().isEmpty(); }, 5000);
            EXPECT_EQ(cut(), QString());
            EXPECT_FALSE(screentest::save(page, QStringLiteral("dvx_switch_device_%1_%2")
                                                    .arg(QString::fromLatin1(shown.name).replace(u' ', u'_'))
                                                    .arg(++pictures))
                             .isEmpty());
            // An option's defaults and limits are written in the language shown.
            if (auto* editor = qobject_cast<TFrm_EditDVXConfig*>(page.activeFrame())) {
                QStringList labels;
                for (const QLabel* label : editor->gbEntries->findChildren<QLabel*>())
                    labels << label->text();
                EXPECT_TRUE(labels.contains(english ? QStringLiteral("Default: 20 ppm")
                                                    : QStringLiteral("Standard: 20 ppm")))
                    << labels.join(u'|').toStdString();
            }
            // A measurement's details are named by the measurement's kind in the language shown: their
            // breadcrumb and their chart's title.
            if (auto* details = qobject_cast<TFrm_DVXAnalysisDetails*>(page.activeFrame())) {
                const QString kind = english ? QStringLiteral("Serviceability test FAST")
                                             : QStringLiteral("Gebrauchsfähigkeit Express");
                EXPECT_EQ(details->naviTexts().join(u'|'),
                          (english ? QStringLiteral("Overview -> |") : QStringLiteral("Übersicht -> |")) +
                              kind + QStringLiteral(" -> "));
                EXPECT_EQ(details->DBChart1->chart()->title(), kind);
            }
            // The page's own tab titles and the first breadcrumb in the language shown.
            EXPECT_EQ(page.pcMain->tabText(page.pcMain->indexOf(page.tbsConfig)),
                      english ? QStringLiteral("Settings") : QStringLiteral("Einstellungen"));
        }
    }

    // Back on the overview while the language changes: forward to the details names the measurement in the
    // new language as well.
    auto* details = qobject_cast<TFrm_DVXAnalysisDetails*>(page.activeFrame());
    ASSERT_NE(details, nullptr);
    details->backButton()->click();
    waitFor([&] { return qobject_cast<TFrm_DVXAnalysis*>(page.activeFrame()) != nullptr; });
    TVKX_DVXBaseFrame* overview = page.activeFrame();
    ASSERT_NE(qobject_cast<TFrm_DVXAnalysis*>(overview), nullptr);
    language.set(3);
    overview->forwardButton()->click();
    waitFor([&] { return qobject_cast<TFrm_DVXAnalysisDetails*>(page.activeFrame()) != nullptr; });
    details = qobject_cast<TFrm_DVXAnalysisDetails*>(page.activeFrame());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->naviTexts().join(u'|'), QStringLiteral("Overview -> |Serviceability test FAST -> "));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

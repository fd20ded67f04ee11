// The DVX page on the try-out device, started as scripts/try-dvx starts the program: the script (with the
// build folder it is given) runs this test in the program's place, over the link stand-in with the device
// simulator behind it, on the user's folders (XDG_DATA_HOME) where the script put the parametrisation file.
// Every tab and the configuration editor show the device's settings, and its measurements are read out,
// stored and shown in detail.
#include "DataGrid.h"
#include "DisplayText.h"
#include "DvxTestSupport.h"
#include "TFrm_BasePageControl.h"
#include "TFrm_DVXAnalysis.h"
#include "TFrm_DVXAnalysisDetails.h"
#include "TFrm_DVXConfig.h"
#include "TFrm_DVXInfo.h"
#include "TFrm_EditDVXConfig.h"
#include "TVKX_ConnectButton.h"
#include "TVKX_OptionEntry_Panel.h"
#include "TlsTestServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>

#include <zlib.h>

#include <cstdlib>

using dvxtest::waitFor;

namespace {

QAction* entry(const TFrm_BasePageControl& page, const QString& text) {
    page.buConnect->PopupOpening();
    for (QAction* a : page.buConnect->PopupMenu()->actions())
        if (a->text() == text && a->isEnabled())
            return a;
    ADD_FAILURE() << "no usable entry " << text.toStdString();
    return nullptr;
}

std::uint32_t keyOf(const char* name) {
    return std::uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name))));
}

} // namespace

TEST(TryOutDevice, EveryTabTheConfigurationEditorAndTheMeasurements) {
    ASSERT_NE(std::getenv("MX9_LINK_STANDIN_IR"), nullptr) << "run through scripts/try-dvx";
    // The user's folders, as the script found them: no settings root of a test.
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("MX9_DATA_ROOT"));
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(data.isEmpty());
    const QString param = data + QStringLiteral("/ValmorGmbH/Api/param.zvq");
    ASSERT_TRUE(QFile::exists(param));
    QLocale::setDefault(QLocale(QLocale::German));

    dbtest::ensureApp();
    dvxtest::FakeUi ui;
    TFrmDVX_Datenmodul dm(&ui);
    dm.SetDatabaseFile(dm.GetPublicDirPath() + QStringLiteral("/MX9.DVX"));
    dm.OpenDBConnection();
    dm.SetCurrentDeviceType(100);
    // The web API cannot be reached: the page keeps the copy of the parametrisation file that is there.
    tlstest::TlsServer web{true};
    ASSERT_TRUE(web.ok());
    web.answer(QStringLiteral("GET /dvx/1.0/paramfiles/"), 503, "Wartungsarbeiten");
    TFrm_BasePageControl page(dm, nullptr,
                              TVKX_RestSettings{web.origin() + QStringLiteral("/dvx/1.0"), web.authority()});
    page.resize(1366, 768);
    page.show();

    entry(page, QStringLiteral("Verbinden IR"))->trigger();
    waitFor([&] { return page.pcMain->isTabVisible(page.pcMain->indexOf(page.tbsConfig)); });
    ASSERT_EQ(page.buConnect->ConnectedState(), buCoIRConnect);
    EXPECT_EQ(page.buConnect->Serial(), QStringLiteral("100/00077"));
    EXPECT_EQ(dm.ParamFile, param);
    // The stored copy serves without a box; the page's bar says that it is not up to date.
    EXPECT_EQ(ui.messages, QStringList{});
    QString notice;
    for (const TVKX_DVXBaseFrame* frame : page.findChildren<TVKX_DVXBaseFrame*>())
        notice += frame->notice();
    EXPECT_TRUE(notice.startsWith(QStringLiteral("Parametrierdatei nicht aktualisiert")))
        << notice.toStdString();

    // Information: the service date from the device's configuration.
    page.pcMain->setCurrentWidget(page.tbsInfo);
    auto* info = qobject_cast<TFrm_DVXInfo*>(page.activeFrame());
    ASSERT_NE(info, nullptr);
    waitFor([&] { return info->LoadReady() && !info->lbServiceDate->text().isEmpty(); });
    EXPECT_EQ(info->lbServiceDate->text(), DisplayText::date(QDate(2025, 1, 1)));

    // Settings: one bar per option with user entries, named by the option's text.
    page.pcMain->setCurrentWidget(page.tbsConfig);
    auto* overview = qobject_cast<TFrm_DVXConfig*>(page.activeFrame());
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->lbNoOptions, nullptr);
    QStringList bars;
    for (const TVKX_OptionEntry_Panel* bar : overview->optionBars())
        bars << bar->lbEntryName->text();
    EXPECT_EQ(bars, QStringList({"Alarm", "Anzeige", "Verborgen"}));
    ASSERT_EQ(bars.size(), 3);

    // The configuration editor of "Anzeige" shows the values the device keeps.
    QLabel* display = overview->optionBars().at(1)->lbEntryName;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), display->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(display, &release);
    QApplication::processEvents();
    auto* editor = qobject_cast<TFrm_EditDVXConfig*>(page.activeFrame());
    ASSERT_NE(editor, nullptr);
    const auto edit = [&](const char* name) {
        return editor->findChild<QLineEdit*>(QStringLiteral("ED%1").arg(keyOf(name)));
    };
    const auto* owner = editor->findChild<QPlainTextEdit*>(QStringLiteral("ME%1").arg(keyOf("owner")));
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->toPlainText(), QStringLiteral("Werkstatt"));
    ASSERT_NE(edit("brightness"), nullptr);
    EXPECT_EQ(edit("brightness")->text(), QStringLiteral("7"));

    // Mobile data collection: the device's measurement texts.
    page.pcMain->setCurrentWidget(page.tbsFreeText);
    ASSERT_NE(page.activeFrame(), nullptr);
    EXPECT_EQ(page.activeFrame()->objectName(), QStringLiteral("Frm_DVXMeasTexte"));

    // Measurements: the four real ones are read out over infrared, without a failure.
    page.pcMain->setCurrentWidget(page.tbsAnalysis);
    auto* analysis = qobject_cast<TFrm_DVXAnalysis*>(page.activeFrame());
    ASSERT_NE(analysis, nullptr);
    ui.messages.clear();
    entry(page, QStringLiteral("Messdaten lesen IR"))->trigger();
    const QString finished = QStringLiteral("Vorgang abgeschlossen. Es wurden 4 neue Messungen ausgelesen.");
    waitFor(
        [&] { return !ui.messages.isEmpty() && ui.messages.last().startsWith(QStringLiteral("Vorgang")); });
    EXPECT_EQ(ui.messages, QStringList{finished});
    ASSERT_EQ(analysis->Meas.recordCount(), 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_FALSE(
            analysis->Meas.valueAt(row, analysis->Meas.fieldIndex(u"DeviceMenu")).toString().isEmpty());
        EXPECT_EQ(analysis->Meas.valueAt(row, analysis->Meas.fieldIndex(u"Start_date")).toDate(),
                  QDate(2025, 3, 4));
    }
    EXPECT_GE(analysis->Resultfields.storedRowCount(), 4 * 5);

    // Stored, then the details of one: results, texts and samples of its phases.
    QApplication::processEvents();
    analysis->cbAddAllMeas->click();
    analysis->Button2->click();
    EXPECT_EQ(dvxtest::runSql(dm.DatabaseName(), QStringLiteral("SELECT count(*) FROM Meas")),
              QStringLiteral("4"));
    ASSERT_TRUE(analysis->selectMeas(dvxtest::runSql(
        dm.DatabaseName(), QStringLiteral("SELECT ID FROM Meas ORDER BY Start_time LIMIT 1"))));
    // Its results: a name, a time and a value in its form each; the keys and typed columns hidden, every
    // column titled.
    QApplication::processEvents();
    const QAbstractItemModel* results = analysis->SMDBGrid2->model();
    QStringList titles;
    for (int c = 0; c < results->columnCount(); ++c)
        titles << results->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"Ergebnis", "Zeit", "Wert"}));
    QMap<QString, QString> shown;
    for (int r = 0; r < results->rowCount(); ++r)
        shown.insert(results->index(r, 0).data().toString(), results->index(r, 2).data().toString());
    EXPECT_EQ(shown.value(QStringLiteral("Dauer Messphase IST")), QStringLiteral("1,5 s"));
    EXPECT_EQ(shown.value(QStringLiteral("Startdruck")), QStringLiteral("1013,25 mbar"));
    EXPECT_EQ(shown.value(QStringLiteral("Druckabfall")), QStringLiteral("12,5 mbar"));
    EXPECT_EQ(shown.value(QStringLiteral("Anzahl Nachkommastellen")), QStringLiteral("4"));
    EXPECT_EQ(shown.value(QStringLiteral("Zeitpunkt Maximum")),
              DisplayText::dateTime(QDateTime(QDate(2025, 3, 4), QTime(8, 15, 10), Qt::UTC)));
    EXPECT_EQ(shown.value(QStringLiteral("Seriennummer")), QStringLiteral("SN-00770"));
    EXPECT_EQ(shown.value(QStringLiteral("Bewertung")), QStringLiteral("OK"));
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        EXPECT_FALSE(it.key().startsWith(QStringLiteral("MEAS_RESULT_"))) << it.key().toStdString();
        EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
    }
    // Every column of the list has a title for a person (only "Phase" is one already).
    const auto* fields = qobject_cast<const QSqlQueryModel*>(analysis->SMDBGrid2->sourceModel());
    ASSERT_NE(fields, nullptr);
    ASSERT_EQ(fields->columnCount(), 17);
    QStringList raw;
    for (int c = 0; c < fields->columnCount(); ++c)
        if (fields->headerData(c, Qt::Horizontal).toString() == fields->record().fieldName(c))
            raw << fields->record().fieldName(c);
    EXPECT_EQ(raw, QStringList{"Phase"});
    analysis->measDblClick();
    QApplication::processEvents();
    auto* details = qobject_cast<TFrm_DVXAnalysisDetails*>(page.activeFrame());
    ASSERT_NE(details, nullptr);
    bool samples = false;
    for (const auto& d : dm.MeasDatasets.datasets())
        samples = samples || ((d.name + d.userName).contains(QStringLiteral("MeasData_Phase")) &&
                              d.table->recordCount() > 0);
    EXPECT_TRUE(samples);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

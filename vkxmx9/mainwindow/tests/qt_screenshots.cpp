// The program on a 1366×768 screen (offscreen platform with that screen): the main window with the Sorik
// family and the Sorik read-out window after a read, and the DVX page, in German and English. Each is saved as a PNG in the
// build folder's "screenshots" folder, and no widget may lie outside the screen.
#include "MainWindowTestSupport.h"
#include "ScreenTestSupport.h"
#include "SimulatedSorik.h"

#include "DataGrid.h"
#include "GridSetupDialog.h"
#include "TFrame_all.h"
#include "TFrm_BasePageControl.h"
#include "TFrmDVX_Datenmodul.h"
#include "Tfrm_Sorik_Auslesen.h"

#include "device_commands.h"
#include "families.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using G = TVkxDeviceType_general;

namespace {

using screentest::kScreen;
using screentest::save;

// Whether w is shown inside a scrolled viewport of top (where lying beyond the visible part is normal).
bool insideScrolledViewport(const QWidget* w, const QWidget* top) {
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
            return true;
    return false;
}

// The widgets of a window that reach outside the screen, by class and object name.
QStringList outsideTheScreen(QWidget& window) {
    QStringList outside;
    const QRect screen = window.screen()->geometry();
    if (!screen.contains(window.frameGeometry()))
        outside << QStringLiteral("%1 %2x%3").arg(QLatin1String(window.metaObject()->className())).arg(window.width()).arg(window.height());
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // A widget of no size (the content of a collapsed splitter pane) draws nothing anywhere.
        if (!w->isVisible() || w->isWindow() || w->size().isEmpty() || insideScrolledViewport(w, &window))
            continue;
        const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
        if (!screen.contains(global))
            outside << QStringLiteral("%1 %2 at %3,%4 %5x%6")
                           .arg(QLatin1String(w->metaObject()->className()), w->objectName())
                           .arg(global.x())
                           .arg(global.y())
                           .arg(global.width())
                           .arg(global.height());
    }
    return outside;
}

} // namespace

class ScreenshotTest : public QObject {
    Q_OBJECT
private slots:
    void mainAndReadoutWindowFitTheScreen_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("de") << 1;
        QTest::newRow("en") << 3;
    }

    void mainAndReadoutWindowFitTheScreen() {
        QFETCH(int, language);
        const QString suffix = QString::fromLatin1(QTest::currentDataTag());
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), kScreen);

        legacy_sim::LegacyDevice device;
        auto state = legacy_sim::installCommands(device);
        legacy_sim::loadFamily(device, legacy_sim::Family::Sorik);
        SimulatedSorik sim(device);
        ProgramUnderTest& p = *sim.program;
        p.window->ChangeLanguage(language);
        // As the program starts: maximized on the screen's available area.
        p.window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        p.window->showMaximized();
        p.click(G::dtSORIK);
        QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
        QCoreApplication::processEvents();
        QVERIFY(p.window->minimumSizeHint().width() <= kScreen.width());
        QCOMPARE(outsideTheScreen(*p.window), QStringList());
        QVERIFY(!save(*p.window, QStringLiteral("main_sorik_") + suffix).isEmpty());

        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        frame->SpeedButton2->click();
        QPointer<Tfrm_Sorik_Auslesen> readout = qobject_cast<Tfrm_Sorik_Auslesen*>(frame->readoutWindow());
        QVERIFY(readout);
        QCOMPARE(sim.readoutUi.errors, QStringList());
        QCOMPARE(readout->DBGrid1->model()->rowCount(), 3);
        QVERIFY(QTest::qWaitForWindowExposed(readout.data()));
        QCoreApplication::processEvents();
        QCOMPARE(outsideTheScreen(*readout), QStringList());
        QCOMPARE(readout->BitBtn1->text(),
                 language == 1 ? QStringLiteral("Speichern") : QStringLiteral("Save"));
        QVERIFY(!save(*readout, QStringLiteral("readout_sorik_") + suffix).isEmpty());

        // The read-out window's dialogs: the column set-up (modal, found as the active modal window) and the
        // read-out settings (run through the window's user interface).
        bool setupShown = false;
        QStringList setupOutside;
        QString setupWidth;
        const uitest::OnModal<TfrmVKXGridSetup> setupWatch([&](TfrmVKXGridSetup& setup) {
            setupShown = QTest::qWaitForWindowExposed(&setup);
            setupOutside = outsideTheScreen(setup);
            setupWidth = setup.edWidth->text();
            save(setup, QStringLiteral("readout_grid_setup_") + suffix);
            setup.reject();
        });
        readout->abelleneinstellungenspeichen1Click();
        QVERIFY(setupShown);
        QCOMPARE(setupOutside, QStringList());
        QVERIFY(setupWidth.toInt() > 0);
        bool settingsShown = false;
        QStringList settingsOutside;
        sim.readoutUi.dialogAction = [&](QDialog& d) {
            d.show();
            settingsShown = QTest::qWaitForWindowExposed(&d);
            settingsOutside = outsideTheScreen(d);
            save(d, QStringLiteral("readout_settings_") + suffix);
            return int(QDialog::Rejected);
        };
        readout->BtnSettings->click();
        QCOMPARE(sim.readoutUi.dialogs, 1);
        QVERIFY(settingsShown);
        QCOMPARE(settingsOutside, QStringList());
        readout->close();
        QTRY_VERIFY(readout.isNull());
        p.window->ChangeLanguage(1);
    }

    void dvxPageFitsTheScreen_data() { mainAndReadoutWindowFitTheScreen_data(); }

    void dvxPageFitsTheScreen() {
        QFETCH(int, language);
        const QString suffix = QString::fromLatin1(QTest::currentDataTag());
        QTemporaryDir root;
        ProgramUnderTest p(root.path(), 13, {"VKXMX9"}, true);
        p.window->ChangeLanguage(language);
        p.window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        p.window->showMaximized();
        p.window->deviceButtons().at(3)->click();
        QVERIFY(p.window->IstDVXSeiteAktiv());
        QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
        QCoreApplication::processEvents();
        const auto pages = p.window->Panel2->findChildren<TFrm_BasePageControl*>();
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages[0]->pcMain->tabText(pages[0]->pcMain->currentIndex()),
                 language == 1 ? QStringLiteral("Messungen") : QStringLiteral("Measurements"));
        QVERIFY(!save(*p.window, QStringLiteral("main_dvx_") + suffix).isEmpty());
        QCOMPARE(outsideTheScreen(*p.window).join(u'\n'), QString());
        p.window->ChangeLanguage(1);
    }
};

int main(int argc, char** argv) {
    return screentest::runOnScreen<ScreenshotTest>(argc, argv);
}

#include "qt_screenshots.moc"

// The settings windows of the older device families on a 1366×768 screen: in English the caption and key
// texts translated, every label and button wide enough for its text; in German and English the window on
// the screen with every button inside it (PNG files in the build folder's "screenshots" folder).
#include "MainWindowTestSupport.h"
#include "ScreenTestSupport.h"

#include "ReadoutUi.h"
#include "TFrm_Sorik_Sensorabgleich.h"
#include "TfrmKLVMenu.h"
#include "TfrmQuendaKopfdaten.h"
#include "TfrmTestgase.h"
#include "TfrmVortanInfo.h"
#include "Tfrm_QV3_Auslesen.h"
#include "Tfrm_QV3_Programmieren.h"
#include "Tfrm_QV4_Menu.h"
#include "Tfrm_QV4_ProgrammierteMessungen.h"
#include "Tfrm_Sorik_Alarmschwellen.h"
#include "Tfrm_Tollex_Kopfdaten.h"
#include "Tfrm_Tollex_Menu2.h"
#include "Tfrm_Tollex_Menue.h"
#include "Tfrm_Tollex_ProgrammierteMessungen.h"
#include "Tfrm_Vortan_Geraetesetup.h"

#include "IniFile.h"
#include "irport.h"
#include "transport_host.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>

#include <functional>

namespace {

// Records messages; dialogs are not run.
class QuietUi : public ReadoutUi {
public:
    // Every message is kept in the list rather than shown, so no window can stop a run with a
    // message box.
    void showMessage(const QString& text) override { messages << text; }
    void showError(const QString& className, const QString& message) override {
        messages << className + QStringLiteral(": ") + message;
    }
    // Every question is answered no and every dialog ends as Rejected, so a window that asks or
    // opens a sub-dialog while it is built goes on as if the user had cancelled, without blocking
    // the test.
    bool askYesNo(const QString&, Icon) override { return false; }
    int execDialog(QDialog&) override { return QDialog::Rejected; }
    QStringList messages;
};

// Waits cost nothing: no window here talks to a device.
class QuietHost : public TransportHost {
public:
    // Returns at once, so a window's waits end immediately.
    void sleepMs(int) override {}
};

// Labels and buttons whose text does not fit their width, as "class: text".
QStringList cutTexts(QWidget& window) {
    // Labels that are hidden, word-wrapped (their text may take several lines, so one width does
    // not decide), empty or showing a pixmap (a non-zero cache key) are skipped. A label counts as
    // cut when its text, measured in its own font, is wider than its contents rectangle, which
    // leaves out frame and margins: a 120-pixel text in a 100-pixel rectangle is listed.
    QStringList cut;
    for (QLabel* l : window.findChildren<QLabel*>()) {
        if (!l->isVisibleTo(&window) || l->wordWrap() || l->text().isEmpty() || l->pixmap().cacheKey() != 0)
            continue;
        if (l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width())
            cut << QStringLiteral("QLabel: ") + l->text();
    }
    // Buttons are measured by size hint, which adds icon, padding and style frame to the text. A
    // button exactly as wide as its bare text therefore still counts as cut. The class name tells
    // push buttons, check boxes and radio buttons apart in the result.
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(&window) || b->text().isEmpty())
            continue;
        if (b->sizeHint().width() > b->width())
            cut << QLatin1String(b->metaObject()->className()) + QStringLiteral(": ") + b->text();
    }
    // A group box title is compared with the width of the whole box.
    for (QGroupBox* g : window.findChildren<QGroupBox*>()) {
        if (!g->isVisibleTo(&window) || g->title().isEmpty())
            continue;
        if (g->fontMetrics().horizontalAdvance(g->title()) > g->width())
            cut << QStringLiteral("QGroupBox: ") + g->title();
    }
    // Empty when everything fits. The test compares it with an empty list, so a failure names each
    // cut text.
    return cut;
}

} // namespace

// One program and one port serve every row. The windows are built fresh for each row through
// create and closed at its end.
class SettingsEnglishTest : public QObject {
    Q_OBJECT
private slots:
    // Language 3 is the one the "_en" rows of windowFitsTheScreen use. The port is built on the
    // quiet host, so any wait it makes costs nothing.
    void initTestCase() {
        m_program = std::make_unique<ProgramUnderTest>(m_root.path());
        m_program->dm->SetProgrammlanguage(3);
        m_port = std::make_unique<TIrPort>(m_host);
    }
    // The port goes before the program. Language 1, the one the "_de" rows use, is set again
    // before the program is released.
    void cleanupTestCase() {
        m_port.reset();
        m_program->dm->SetProgrammlanguage(1);
        m_program.reset();
    }

    // The row name is the key create builds the window by. The caption must equal the window title
    // exactly. Each text must appear exactly among the window's labels, buttons or tab titles.
    void windowInEnglish_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("texts");
        // Captions are read as UTF-8, so a caption may hold characters beyond ASCII.
        const auto row = [](const char* name, const char* caption, QStringList texts) {
            QTest::newRow(name) << QString::fromUtf8(caption) << texts;
        };
        row("Tfrm_Tollex_Menue", "Menu items", {"Read menu", "Write menu"});
        row("Tfrm_Tollex_Menu2", "Tollex2 / GT device menu", {"Read menu", "Write menu"});
        row("Tfrm_Tollex_Kopfdaten", "Header data for the report printer", {"Read", "Set"});
        row("Tfrm_Tollex_ProgrammierteMessungen", "Nurevan Tollex - programmed measurements",
            {"Read progr. measurements"});
        row("TfrmKLVMenu", "KLV device menu", {"Read"});
        row("TfrmQuendaKopfdaten", "Header data for the report printer", {"Set"});
        row("Tfrm_Sorik_Alarmschwellen", "Alarm thresholds", {"Read out", "Write"});
        row("Tfrm_Sorik_Kopfdaten", "Header data for the report printer", {"Set"});
        row("TFrm_Sorik_Sensorabgleich", "Sensor adjustment", {"Display"});
        row("Tfrm_Vortan_Geraetesetup", "Vortan device setup / adjustment", {"Read settings"});
        row("TfrmTestgase", "Vortan test gases", {"CO sensor"});
        row("TfrmVortanInfo", "Vortan info text", {"Info text:"});
        row("Tfrm_QV3_Auslesen", "Read out device", {"Save"});
        row("Tfrm_QV3_Programmieren", "Program", {"Weekly measurement", "Program QV3"});
        row("Tfrm_QV4_Menu", "QV4 device menu", {"Read menu"});
        row("Tfrm_QV4_ProgrammierteMessungen", "QV4 programmed measurements", {"Program measurement"});
    }

    // The window is shown and exposed, and pending events are processed so that layouts have
    // settled before the screenshot and the measurements.
    void windowInEnglish() {
        QFETCH(QString, caption);
        QFETCH(QStringList, texts);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        std::unique_ptr<QWidget> window = create(name);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        screentest::save(*window, name + QStringLiteral("_en"));
        QCOMPARE(window->windowTitle(), caption);
        // The comparison is exact. A button whose text carries a mnemonic, such as "&Read", does
        // not match "Read".
        QStringList shown;
        for (QLabel* l : window->findChildren<QLabel*>())
            shown << l->text();
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            shown << b->text();
        for (QWidget* w : window->findChildren<QWidget*>())
            if (auto* tabs = qobject_cast<QTabWidget*>(w))
                for (int i = 0; i < tabs->count(); ++i)
                    shown << tabs->tabText(i);
        for (const QString& t : texts)
            QVERIFY2(shown.contains(t), qPrintable(t));
        QCOMPARE(cutTexts(*window), QStringList());
        // The frame geometry includes the title bar and borders, so the decorations must lie on
        // the screen as well.
        QVERIFY(window->screen()->geometry().contains(window->frameGeometry()));
        window->close();
    }

    // Each of the 16 windows gets two rows: "_de" with language 1 and "_en" with language 3, 32
    // rows in all.
    void windowFitsTheScreen_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("language");
        for (const char* name : {"Tfrm_Tollex_Menue", "Tfrm_Tollex_Menu2", "Tfrm_Tollex_Kopfdaten",
                                 "Tfrm_Tollex_ProgrammierteMessungen", "TfrmKLVMenu", "TfrmQuendaKopfdaten",
                                 "Tfrm_Sorik_Alarmschwellen", "Tfrm_Sorik_Kopfdaten", "TFrm_Sorik_Sensorabgleich",
                                 "Tfrm_Vortan_Geraetesetup", "TfrmTestgase", "TfrmVortanInfo", "Tfrm_QV3_Auslesen",
                                 "Tfrm_QV3_Programmieren", "Tfrm_QV4_Menu", "Tfrm_QV4_ProgrammierteMessungen"}) {
            QTest::newRow(qPrintable(QLatin1String(name) + QStringLiteral("_de"))) << QString::fromLatin1(name) << 1;
            QTest::newRow(qPrintable(QLatin1String(name) + QStringLiteral("_en"))) << QString::fromLatin1(name) << 3;
        }
    }

    void windowFitsTheScreen() {
        QFETCH(QString, name);
        QFETCH(int, language);
        // The scope guard sets language 3 again however the function ends, including an early
        // return from a failed check. The next row, and any later test, therefore starts in
        // English.
        m_program->dm->SetProgrammlanguage(language);
        const auto english = qScopeGuard([this] { m_program->dm->SetProgrammlanguage(3); });
        std::unique_ptr<QWidget> window = create(name);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        // The parts outside the screen are joined by newlines, so a failure lists each one. An
        // empty string means everything is inside.
        QCOMPARE(screentest::outsideTheScreen(*window).join(u'\n'), QString());
        // The row fails when save returns an empty string.
        QVERIFY(!screentest::save(*window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        window->close();
    }

private:
    // The map is built on each call. Its lambdas capture dm and port by reference, which holds
    // because only one entry is called before return. An unknown name makes at throw
    // std::out_of_range. The windows that talk to a device take port, host and ui. The others take
    // the data module or the ini file name, a null parent and a pointer to ui.
    std::unique_ptr<QWidget> create(const QString& name) {
        TfrmDatenModul& dm = *m_program->dm;
        TIrPort& port = *m_port;
        const std::map<QString, std::function<QWidget*()>> factories = {
            {"Tfrm_Tollex_Menue", [&] { return new Tfrm_Tollex_Menue(port, m_host, m_ui); }},
            {"Tfrm_Tollex_Menu2", [&] { return new Tfrm_Tollex_Menu2(port, m_host, m_ui); }},
            {"Tfrm_Tollex_Kopfdaten", [&] { return new Tfrm_Tollex_Kopfdaten(port, m_host, m_ui); }},
            {"Tfrm_Tollex_ProgrammierteMessungen",
             [&] { return new Tfrm_Tollex_ProgrammierteMessungen(port, m_host, m_ui); }},
            {"TfrmKLVMenu", [&] { return new TfrmKLVMenu(port, m_host, m_ui); }},
            {"TfrmQuendaKopfdaten",
             [&] { return new TfrmQuendaKopfdaten(port, m_host, m_ui, m_ini, QStringLiteral("QUENDA")); }},
            {"Tfrm_Sorik_Alarmschwellen", [&] { return new Tfrm_Sorik_Alarmschwellen(port, m_host, m_ui); }},
            {"Tfrm_Sorik_Kopfdaten", [&] { return new Tfrm_Sorik_Kopfdaten(port, m_host, m_ui); }},
            {"TFrm_Sorik_Sensorabgleich",
             [&] { return new TFrm_Sorik_Sensorabgleich(port, m_host, m_ui, dm, QStringLiteral("CH4")); }},
            {"Tfrm_Vortan_Geraetesetup", [&] { return new Tfrm_Vortan_Geraetesetup(dm, nullptr, &m_ui); }},
            {"TfrmTestgase", [&] { return new TfrmTestgase(dm, nullptr, &m_ui); }},
            {"TfrmVortanInfo", [&] { return new TfrmVortanInfo(dm, nullptr, &m_ui); }},
            {"Tfrm_QV3_Auslesen", [&] { return new Tfrm_QV3_Auslesen(dm, nullptr, &m_ui); }},
            {"Tfrm_QV3_Programmieren",
             [&] { return new Tfrm_QV3_Programmieren(dm.IniDateiFileName, nullptr, &m_ui); }},
            {"Tfrm_QV4_Menu", [&] { return new Tfrm_QV4_Menu(nullptr, &m_ui); }},
            {"Tfrm_QV4_ProgrammierteMessungen",
             [&] { return new Tfrm_QV4_ProgrammierteMessungen(nullptr, &m_ui); }},
        };
        // The unique_ptr owns the window. With delete-on-close cleared, close() in the tests only
        // hides it, and the window is deleted once, when the pointer goes.
        std::unique_ptr<QWidget> w(factories.at(name)());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }

    // m_root comes first, so its folder exists before m_program and m_ini use its path. Members
    // are destroyed in reverse order, so the port goes before the host it was built on.
    QTemporaryDir m_root;
    std::unique_ptr<ProgramUnderTest> m_program;
    QuietHost m_host;
    QuietUi m_ui;
    std::unique_ptr<TIrPort> m_port;
    // The ini file lies in the temporary folder and is passed only to TfrmQuendaKopfdaten.
    IniFile m_ini{m_root.filePath(QStringLiteral("quenda.ini"))};
};

int main(int argc, char** argv) {
    return screentest::runOnScreen<SettingsEnglishTest>(argc, argv);
}

#include "qt_settings_english.moc"

// The company data, information and program settings dialogs: what they write (SET.INI, table Company,
// checked with the sqlite3 tool), what they show again after a restart, and how they look on a 1366×768
// screen in German and English (PNG files in the build folder's "screenshots" folder).
#include "MainWindowTestSupport.h"
#include "ScreenTestSupport.h"

#include "DatabaseHealth.h"
#include "IniFile.h"
#include "ProgramUpdate.h"
#include "TFrame_all.h"
#include "TfrmFirmendaten.h"
#include "TfrmInfo.h"
#include "TfrmProgrammeinstellungen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <optional>
#include <random>

using G = TVkxDeviceType_general;
using uitest::sqlite3;

namespace {

using screentest::kScreen;

// Saves a picture of a shown window; true when it lies on the screen.
bool screenshot(QWidget& window, const QString& name) {
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QCoreApplication::processEvents();
    screentest::save(window, name);
    return window.screen()->geometry().contains(window.frameGeometry());
}

QString picture(const QString& folder, const char* name, const char* format) {
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(QColor(0x1565c0));
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    image.save(path, format);
    return path;
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_root = std::make_unique<QTemporaryDir>(); }

    // The two start-up switches: OK writes them to SET.INI, "Abbruch" writes nothing, and the next start
    // reads them.
    void settingsSurviveARestart() {
        {
            ProgramUnderTest p(m_root->path());
            QToolButton* klv = p.window->buttonOf(G::dtKLV);
            klv->click();
            QVERIFY(klv->isChecked() && p.window->currentFrame());
            const uitest::OnModal<TfrmProgrammeinstellungen> dialog1([](TfrmProgrammeinstellungen& d) {
                QVERIFY(d.CheckBox1->isChecked());
                QVERIFY(d.CheckBox2->isChecked());
                d.CheckBox1->setChecked(false);
                d.CheckBox2->setChecked(false);
                d.OK->click();
            });
            p.window->F->trigger();
            // The work area is emptied (no family button stays pressed) and the database named again.
            QVERIFY(!p.window->currentFrame());
            QVERIFY(!klv->isChecked());
            QCOMPARE(p.window->Label2->text(), p.dm->IniDateiPfad + QStringLiteral("/MX9"));
            const IniFile ini(p.dm->IniDateiFileName);
            QCOMPARE(ini.readString("NEWS", "SHOWNEWS"), QStringLiteral("0"));
            QCOMPARE(ini.readString("UPDATE", "CHECK_FOR_LANUPDATE"), QStringLiteral("0"));
            // Read at start only.
            QVERIFY(p.window->CheckLanInternetUpdate);
        }
        {
            ProgramUnderTest p(m_root->path());
            QVERIFY(!p.window->shownews);
            QVERIFY(!p.window->CheckLanInternetUpdate);
            QFile ini(p.dm->IniDateiFileName);
            QVERIFY(ini.open(QIODevice::ReadOnly));
            const QByteArray before = ini.readAll();
            ini.close();
            const uitest::OnModal<TfrmProgrammeinstellungen> dialog2([](TfrmProgrammeinstellungen& d) {
                QVERIFY(!d.CheckBox1->isChecked());
                QVERIFY(!d.CheckBox2->isChecked());
                d.CheckBox1->setChecked(true);
                d.Abbruch->click();
            });
            p.window->F->trigger();
            QVERIFY(ini.open(QIODevice::ReadOnly));
            QCOMPARE(ini.readAll(), before);
        }
    }

    // One Company row per device type, made the first time; the logo (JPEG or bitmap) is stored as a bitmap
    // and shown again after a restart.
    void companyDataWithLogo() {
        const QString jpeg = picture(m_root->path(), "logo.jpeg", "JPEG");
        const QString bmp = picture(m_root->path(), "logo.bmp", "BMP");
        QString file;
        {
            ProgramUnderTest p(m_root->path());
            file = p.dm->DatabaseFileName;
            p.ui.messages.clear();
            // No device chosen: nothing opens, no row is made.
            p.window->Firmendaten1->trigger();
            QCOMPARE(p.ui.messages, QStringList{QStringLiteral("Kein Gerät gewählt!")});
            QCOMPARE(sqlite3(file, "SELECT COUNT(*) FROM Company"), QStringLiteral("0"));
            p.ui.messages.clear();

            p.click(G::dtTOLLEX);
            p.ui.files = {jpeg};
            bool shown = false;
            const uitest::OnModal<TfrmFirmendaten> dialog3([&](TfrmFirmendaten& d) {
                shown = true;
                QCOMPARE(d.windowTitle(), p.dm->Geraet->AktGeraeteTyp->Name_public());
                QCOMPARE(d.edits.size(), 14);
                d.edits[0]->setText(QStringLiteral("Muster Gasmess GmbH"));
                d.edits[7]->setText(QStringLiteral("Hauptstraße 1"));
                d.Button1->click();
                QVERIFY(d.Logo->pixmap().width() > 0);
                d.OK->click();
            });
            p.window->Firmendaten1->trigger();
            QVERIFY(shown);
            QVERIFY2(p.ui.messages.isEmpty(), qPrintable(p.ui.messages.join(u'\n')));
            QVERIFY(p.ui.fileRequests.first().endsWith(QStringLiteral("Bitmaps (*.bmp)")));
        }
        QCOMPARE(sqlite3(file, "SELECT Type, Company, Street, hex(substr(Logo, 1, 2)) FROM Company"),
                 QStringLiteral("Tollex|Muster Gasmess GmbH|Hauptstraße 1|424D"));
        {
            ProgramUnderTest p(m_root->path());
            p.click(G::dtTOLLEX);
            p.ui.files = {bmp};
            const uitest::OnModal<TfrmFirmendaten> dialog4([](TfrmFirmendaten& d) {
                QCOMPARE(d.edits[0]->text(), QStringLiteral("Muster Gasmess GmbH"));
                QVERIFY(d.Logo->pixmap().width() > 0);
                // A file that is no picture: said, and the stored logo stays.
                d.Button1->click();
                d.OK->click();
            });
            p.window->Firmendaten1->trigger();
            // Another type gets its own row.
            p.click(G::dtVORTAN);
            const uitest::OnModal<TfrmFirmendaten> dialog5([](TfrmFirmendaten& d) { d.OK->click(); });
            p.window->Firmendaten1->trigger();
        }
        QCOMPARE(sqlite3(file, "SELECT Type, hex(substr(Logo, 1, 2)) FROM Company ORDER BY ID"),
                 QStringLiteral("Tollex|424D\nVortan|"));
        {
            ProgramUnderTest p(m_root->path());
            p.ui.messages.clear();
            p.click(G::dtTOLLEX);
            const QString before = sqlite3(file, "SELECT hex(Logo) FROM Company WHERE Type = 'Tollex'");
            p.ui.files = {QDir(m_root->path()).filePath("no-picture.jpg")};
            const uitest::OnModal<TfrmFirmendaten> dialog6([](TfrmFirmendaten& d) {
                d.Button1->click();
                d.OK->click();
            });
            p.window->Firmendaten1->trigger();
            QCOMPARE(p.ui.messages.size(), 1);
            QVERIFY(
                p.ui.messages.first().startsWith(QStringLiteral("Exception class name = EInvalidGraphic")));
            QCOMPARE(sqlite3(file, "SELECT hex(Logo) FROM Company WHERE Type = 'Tollex'"), before);
        }
    }

    // With the DVX page shown the company data are the row of the DVX model name, under an empty caption.
    void companyDataOfTheDvxPage() {
        ProgramUnderTest p(m_root->path(), 13, {"VKXMX9"}, true);
        p.ui.messages.clear();
        p.window->deviceButtons().at(3)->click();
        QVERIFY(p.window->IstDVXSeiteAktiv());
        QString caption = QStringLiteral("<none>");
        const uitest::OnModal<TfrmFirmendaten> dialog([&](TfrmFirmendaten& d) {
            caption = d.windowTitle();
            d.edits[0]->setText(QStringLiteral("Muster Gasmess GmbH"));
            d.OK->click();
        });
        p.window->Firmendaten1->trigger();
        QVERIFY(dialog.ran());
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(p.ui.messages.join(u'\n')));
        QCOMPARE(caption, QString());
        QCOMPARE(sqlite3(p.dm->DatabaseFileName, "SELECT Type, Company FROM Company"),
                 p.dvx->CurrentDeviceName() + QStringLiteral("|Muster Gasmess GmbH"));
    }

    void informationShowsTheVersion() {
        TfrmInfo info;
        QCOMPARE(info.windowTitle(), QStringLiteral("Info"));
        QCOMPARE(info.LabelUser->text(),
                 QStringLiteral("Version ") + ProgramUpdate::versionText(ProgramUpdate::programVersion()));
        QVERIFY(info.LabelUser->text().contains(
            QRegularExpression(QStringLiteral("^Version \\d+\\.\\d+\\.\\d+\\.\\d+"))));
    }

    // A database with a hundred findings at start: the message shows the first few and their count, all of
    // them behind its details button, fits the screen (details shown too) and closes with its button, as does
    // the question after it. Through the program's own message boxes.
    void damagedDatabaseMessageFitsTheScreen() {
        QString file;
        {
            ProgramUnderTest p(m_root->path());
            file = p.dm->DatabaseFileName;
        }
        sqlite3(file, QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < "
                                     "20000) INSERT INTO Data (Type, SerialNo) SELECT 'KLV', printf('%0200d', x) "
                                     "FROM n"));
        const qint64 pageSize = sqlite3(file, QStringLiteral("PRAGMA page_size")).toLongLong();
        const QStringList leaves =
            sqlite3(file, QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'Data' AND pagetype = 'leaf'"))
                .split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(leaves.size() > 200);
        {
            // Cell pointers of the table's pages overwritten: each such page is a finding of its own.
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            std::mt19937 random(7);
            for (const QString& page : leaves) {
                QVERIFY(f.seek((page.toLongLong() - 1) * pageSize + 8 + qint64(random() % 32)));
                f.write(QByteArray(8, char(random())));
            }
        }

        QStringList outside;
        QString text;
        QString details;
        bool closed = false;
        std::optional<uitest::OnModal<QMessageBox>> question;
        const uitest::OnModal<QMessageBox> message([&](QMessageBox& box) {
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            text = box.text();
            details = box.detailedText();
            outside << screentest::outsideTheScreen(box);
            // The details button shows every finding in a scrolled field, the box still on the screen.
            for (QAbstractButton* button : box.buttons())
                if (box.buttonRole(button) == QMessageBox::ActionRole)
                    button->click();
            QCoreApplication::processEvents();
            outside << screentest::outsideTheScreen(box);
            screentest::save(box, QStringLiteral("damaged_database"));
            const QPointer<QMessageBox> shown(&box);
            question.emplace([&closed, shown](QMessageBox& asked) {
                closed = !shown || !shown->isVisible();
                asked.button(QMessageBox::No)->click();
            });
            box.button(QMessageBox::Ok)->click();
        });
        qputenv("MX9_DATA_ROOT", m_root->path().toLocal8Bit());
        TfrmDatenModul dm(&QtWindowUi::instance());
        dm.DataModuleCreate();
        QVERIFY(message.ran());
        QVERIFY(question && question->ran());
        QVERIFY(closed);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u'\n')));
        QVERIFY(!dm.DBConnection_ok);
        // The box's field gives its lines back with plain line ends.
        const qsizetype findings = details.split(u'\n', Qt::SkipEmptyParts).size();
        QVERIFY2(findings >= 50, qPrintable(QString::number(findings)));
        QVERIFY2(text.contains(QStringLiteral("(%1 Befunde insgesamt, alle in den Details)").arg(findings)),
                 qPrintable(text));
        QCOMPARE(text.count(u'\n'), 5 + DatabaseHealth::ShownFindings);
    }

    // The message of the first start names the new database on a line of its own: the line ends the text was
    // written with are line breaks in the box, never characters of its text.
    void firstStartMessageBreaksItsLines() {
        QTemporaryDir root;
        QStringList shown;
        QTimer boxes;
        boxes.setInterval(10);
        connect(&boxes, &QTimer::timeout, [&shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            for (const QLabel* label : box->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    shown << label->text();
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        boxes.start();
        qputenv("MX9_DATA_ROOT", root.path().toLocal8Bit());
        TfrmDatenModul dm(&QtWindowUi::instance());
        dm.DataModuleCreate();
        boxes.stop();
        const QStringList message = shown.filter(QStringLiteral("Datenbank existiert nicht"));
        QCOMPARE(message.size(), 1);
        QCOMPARE(message[0], QStringLiteral("Datenbank existiert nicht: \n") + dm.DatabaseFileName +
                                 QStringLiteral("\nWird erstellt."));
        for (const QString& text : std::as_const(shown))
            QVERIFY2(!text.contains(u'\r'), qPrintable(text));
    }

    void screenshots_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("de") << 1;
        QTest::newRow("en") << 3;
    }

    // The dialogs as a user sees them, and the main menu with its new entries.
    void screenshots() {
        QFETCH(int, language);
        const QString suffix = QString::fromLatin1(QTest::currentDataTag());
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), kScreen);
        ProgramUnderTest p(m_root->path());
        p.window->ChangeLanguage(language);
        p.window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        p.window->showMaximized();
        p.click(G::dtPELKIN);
        QVERIFY(screenshot(*p.window, QStringLiteral("main_pelkin_") + suffix));
        QCOMPARE(p.window->F->text(), language == 1 ? QStringLiteral("Programm") : QStringLiteral("Program"));

        bool fits = false;
        const uitest::OnModal<TfrmProgrammeinstellungen> dialog7([&](TfrmProgrammeinstellungen& d) {
            fits = screenshot(d, QStringLiteral("program_settings_") + suffix);
            d.reject();
        });
        p.window->F->trigger();
        QVERIFY(fits);

        p.click(G::dtPELKIN);
        p.ui.files = {picture(m_root->path(), "logo.bmp", "BMP")};
        fits = false;
        const uitest::OnModal<TfrmFirmendaten> dialog8([&](TfrmFirmendaten& d) {
            d.edits[0]->setText(QStringLiteral("Muster Gasmess GmbH"));
            d.Button1->click();
            fits = screenshot(d, QStringLiteral("company_data_") + suffix);
            d.OK->click();
        });
        p.window->Firmendaten1->trigger();
        QVERIFY(fits);

        fits = false;
        const uitest::OnModal<TfrmInfo> dialog9([&](TfrmInfo& d) {
            fits = screenshot(d, QStringLiteral("info_") + suffix);
            d.accept();
        });
        p.window->Info1->trigger();
        QVERIFY(fits);
        p.window->ChangeLanguage(1);
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
};

int main(int argc, char** argv) {
    return screentest::runOnScreen<DialogsTest>(argc, argv);
}

#include "qt_dialogs.moc"

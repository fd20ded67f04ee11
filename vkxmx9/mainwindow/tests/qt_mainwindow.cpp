#include "MainWindowTestSupport.h"

#include "DataGrid.h"
#include "FieldCaptions.h"
#include "IniFile.h"
#include "TFrame_Adressen.h"
#include "TFrame_all.h"
#include "TfrmAuswahlPanel.h"
#include "TfrmTest.h"
#include "UserColumns.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlRecord>
#include <QTableWidget>
#include <QToolBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

using G = TVkxDeviceType_general;

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_root = std::make_unique<QTemporaryDir>(); }

    void linkVersionLabel() {
        {
            ProgramUnderTest p(m_root->path(), 13);
            QVERIFY(!p.window->LbLinkVers->isVisibleTo(p.window.get()));
        }
        ProgramUnderTest p(m_root->path(), 7);
        QVERIFY(p.window->LbLinkVers->isVisibleTo(p.window.get()));
        QCOMPARE(p.window->LbLinkVers->text(), QStringLiteral("LINK DLL WRONG VERSION:7"));
        // The program goes on: the device bar still works.
        p.click(G::dtKLV);
        QVERIFY(qobject_cast<TFrame_all*>(p.window->currentFrame()));
    }

    void startUpState() {
        ProgramUnderTest p(m_root->path());
        QVERIFY(p.dm->DBConnection_ok);
        QCOMPARE(p.window->Label2->text(), p.dm->IniDateiPfad + QStringLiteral("/MX9"));
        QCOMPARE(p.window->JvOutlookBar1->currentIndex(), 0);
        QCOMPARE(p.window->windowTitle(), QApplication::applicationDisplayName());
        QVERIFY(p.window->currentFrame() == nullptr);
        QCOMPARE(p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtUnknown);
    }

    // Clicking each device button makes its type current, filters the list to it and titles the window.
    void deviceBarClicks() {
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("Tollex"), QStringLiteral("T1"));
        p.addMeasurement(QStringLiteral("TOLLEX"), QStringLiteral("T2"));
        p.addMeasurement(QStringLiteral("Vortan"), QStringLiteral("V1"));
        const struct {
            G family;
            const char* key;
            int rows;
        } cases[] = {{G::dtKLV, "KLV", 0},       {G::dtQUENDA, "Quenda", 0},       {G::dtTOLLEX, "Tollex", 2},
                     {G::dtSORIK, "Sorik", 0},   {G::dtDRUCKLOGGER, "QV", 0},      {G::dtMIRVA_ETHAN_TEST, "Mirva", 0},
                     {G::dtVORTAN, "Vortan", 1}, {G::dtPELKIN, "Pelkin", 0},       {G::dtZIMBA_handy, "ZimbaHANDY", 0}};
        for (const auto& c : cases) {
            p.click(c.family);
            const TVkxDeviceType& typ = *p.dm->Geraet->AktGeraeteTyp;
            QCOMPARE(typ.DeviceType(), c.family);
            QCOMPARE(p.window->Daten()->filter(),
                     QStringLiteral("Upper(Type)=UPPER('%1')").arg(QLatin1String(c.key)));
            QCOMPARE(p.window->Daten()->rowCount(), c.rows);
            QCOMPARE(p.window->windowTitle(), QApplication::applicationDisplayName() + QStringLiteral(" - ") +
                                                  typ.Name_public());
            auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
            QVERIFY(frame);
            QCOMPARE(p.window->Panel2->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
            QCOMPARE(frame->DBGrid1->model()->rowCount(), c.rows);
            QCOMPARE(frame->PageControl1->currentIndex(), 0);
        }
        p.window->ClearOldFrame();
        QVERIFY(p.window->currentFrame() == nullptr);
        QCOMPARE(p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtUnknown);
        QCOMPARE(p.window->windowTitle(), QApplication::applicationDisplayName());
    }

    // The frame's parts follow the family: result list, barcodes, key edit and read-out button.
    void frameLayoutPerFamily() {
        ProgramUnderTest p(m_root->path());
        const struct {
            G family;
            bool resultList;
            bool barcodes;
        } cases[] = {{G::dtKLV, true, false},   {G::dtTOLLEX, true, true},  {G::dtSORIK, false, false},
                     {G::dtVORTAN, true, false}, {G::dtZIMBA_handy, true, false}};
        for (const auto& c : cases) {
            p.click(c.family);
            auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
            QVERIFY(frame);
            QCOMPARE(frame->ValueListEditor1->isVisibleTo(frame->TabSheet2), c.resultList);
            QCOMPARE(frame->BarcodePC1->isVisibleTo(frame->TabSheet2), c.barcodes);
            QVERIFY(!frame->DBEdit12->isVisibleTo(frame->TabSheet2));
            // No family has a read-out window registered here.
            QVERIFY(!frame->SpeedButton2->isEnabled());
        }
    }

    // Display labels come from the device type's Design row: the first line of a field wins, an empty caption
    // keeps the field name.
    void fieldCaptionsOfTheType() {
        ProgramUnderTest p(m_root->path());
        FieldCaptions::writeRow(p.dm->UniConnection1(), QStringLiteral("Tollex_FIELDS"),
                                FieldCaptions::encodeLines({QStringLiteral("SerialNo="),
                                                            QStringLiteral("Name=Kunde"),
                                                            QStringLiteral("Name=Zweiter"),
                                                            QStringLiteral("Unknown=Nichts")}));
        p.click(G::dtTOLLEX);
        QCOMPARE(p.window->Daten()->displayLabel(QStringLiteral("SerialNo")), QStringLiteral("SerialNo"));
        QCOMPARE(p.window->Daten()->displayLabel(QStringLiteral("Name")), QStringLiteral("Kunde"));
    }

    // The user-fields page gets editors for the family's own fields and the shared ones; Zimba gets none.
    void userDefinedFields() {
        ProgramUnderTest p(m_root->path());
        {
            UserColumns cols(*p.dm);
            const int vortan = UserColumns::deviceTypeItems().indexOf(QStringLiteral("Vortan"));
            QCOMPARE(cols.addColumn(QStringLiteral("Data"), vortan, QStringLiteral("Zahl"), UserColumns::Integer, QString()),
                     QString());
        }
        // The model sees the new column when the tables are opened (at start-up).
        ProgramUnderTest q(m_root->path());
        q.click(G::dtVORTAN);
        auto* frame = qobject_cast<TFrame_all*>(q.window->currentFrame());
        QVERIFY(frame->ScrollBox1->widget());
        QCOMPARE(frame->ScrollBox1->widget()->findChildren<QLineEdit*>().size(), 1);
        q.click(G::dtZIMBA_handy);
        frame = qobject_cast<TFrame_all*>(q.window->currentFrame());
        QVERIFY(!frame->ScrollBox1->widget() || frame->ScrollBox1->widget()->findChildren<QLineEdit*>().isEmpty());
    }

    // Shift + double click on the status panel opens the raw table editor on Data; without Shift nothing.
    void rawTableEditor() {
        ProgramUnderTest p(m_root->path());
        QString shown;
        const auto closeModal = [&shown] {
            if (auto* view = qobject_cast<TfrmTest*>(QApplication::activeModalWidget())) {
                shown = view->table();
                view->reject();
            }
        };
        // The guard ends a timer that finds no dialog before `shown` goes out of scope.
        QObject guard;
        QTimer::singleShot(200, &guard, closeModal);
        QTest::mouseDClick(p.window->Panel1, Qt::LeftButton, Qt::NoModifier);
        QVERIFY(shown.isEmpty());
        QTimer::singleShot(200, &guard, closeModal);
        QTest::mouseDClick(p.window->Panel1, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(shown, QStringLiteral("Daten"));
    }

    // A damaged measured-data blob of the row chosen in the raw table editor is reported, the editor stays.
    void rawTableEditorDamagedBlob() {
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("K1"));
        QVERIFY(QSqlQuery(p.dm->UniConnection1())
                    .exec(QStringLiteral("UPDATE Data SET MeasuredData0 = x'0102030405'")));
        bool open = false;
        QTimer::singleShot(200, [&open] {
            auto* view = qobject_cast<TfrmTest*>(QApplication::activeModalWidget());
            if (!view)
                return;
            view->DBGrid1->setCurrentIndex(view->DBGrid1->model()->index(0, 0));
            open = view->isVisible();
            view->reject();
        });
        p.window->EditiereDaten();
        QVERIFY(open);
        QVERIFY(!p.ui.messages.isEmpty());
        QVERIFY2(p.ui.messages.last().contains(QStringLiteral("StreamFormatError : ")),
                 qPrintable(p.ui.messages.last()));
    }

    void noDatabaseConnection() {
        ProgramUnderTest p(m_root->path());
        p.click(G::dtKLV);
        QWidget* before = p.window->currentFrame();
        p.ui.messages.clear();
        p.dm->CloseMX9_Database();
        p.dm->DBConnection_ok = false;
        p.click(G::dtVORTAN);
        QCOMPARE(p.ui.messages, QStringList{QStringLiteral("Datenbank existiert nicht: ") + p.dm->DatabaseFileName});
        QCOMPARE(p.window->currentFrame(), before);
        QCOMPARE(p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtKLV);
    }

    void languageMenu() {
        ProgramUnderTest p(m_root->path());
        const QList<QAction*> entries = p.window->Sprache1->actions();
        QCOMPARE(entries.size(), 10);
        QVERIFY(entries.at(0)->isChecked());
        entries.at(2)->trigger();
        int checked = 0;
        for (QAction* a : entries)
            checked += a->isChecked() ? 1 : 0;
        QCOMPARE(checked, 1);
        QVERIFY(entries.at(2)->isChecked());
        QCOMPARE(IniFile(p.dm->IniDateiFileName).readInteger(QStringLiteral("Language"), QStringLiteral("LangID"), 0), 3);
        QCOMPARE(p.dm->programLanguage(), 3);
        // English is shipped: the window follows at once.
        QTRY_COMPARE(p.window->Sprache1->title(), QStringLiteral("Language"));
        entries.at(0)->trigger();
        QTRY_COMPARE(p.window->Sprache1->title(), QStringLiteral("Sprache"));
        entries.at(9)->trigger();
        QCOMPARE(IniFile(p.dm->IniDateiFileName).readInteger(QStringLiteral("Language"), QStringLiteral("LangID"), 0), 10);
    }

    // Favourites: file beside the settings folder, one caption per line; duplicates give two buttons, and a
    // favourite acts as the device button it copies.
    void favourites() {
        {
            ProgramUnderTest p(m_root->path());
            QFile file(p.dm->IniDateiPfad + QStringLiteral("Fav.dat"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Vortan\r\nNo such module\r\nVortan\r\nKLV\r\n");
        }
        ProgramUnderTest p(m_root->path());
        QCOMPARE(p.window->JvOutlookBar1->currentIndex(), 2);
        const QList<QToolButton*> favs = p.window->favouriteButtons();
        QCOMPARE(favs.size(), 3);
        QCOMPARE(favs.at(0)->text(), QStringLiteral("Vortan"));
        QCOMPARE(favs.at(1)->text(), QStringLiteral("Vortan"));
        QCOMPARE(favs.at(2)->text(), QStringLiteral("KLV"));
        favs.at(0)->click();
        QCOMPARE(p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtVORTAN);
        QVERIFY(qobject_cast<TFrame_all*>(p.window->currentFrame()));
    }

    void addressView() {
        ProgramUnderTest p(m_root->path());
        p.click(G::dtKLV);
        p.window->ZeigeAdressen();
        QVERIFY(qobject_cast<TFrame_Adressen*>(p.window->currentFrame()));
        QCOMPARE(p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtUnknown);
        QCOMPARE(p.window->windowTitle(), QApplication::applicationDisplayName() + QStringLiteral(" - Adressen"));
    }

    // The read-out button opens the family's registered window and starts its read; what the window stores is
    // listed when it closes. A second click while it is open starts no second read.
    void readoutDispatch() {
        ProgramUnderTest p(m_root->path());
        int created = 0;
        int reads = 0;
        p.readouts.add(G::dtSORIK, ReadoutEntry{
                                       [&created](TfrmDatenModul&, QWidget* parent) {
                                           ++created;
                                           return new QWidget(parent);
                                       },
                                       [&reads, &p](QWidget&) {
                                           ++reads;
                                           p.addMeasurement(QStringLiteral("Sorik"), QStringLiteral("S-42"));
                                       },
                                       {}});
        p.addMeasurement(QStringLiteral("Sorik"), QStringLiteral("S-1"));
        p.click(G::dtSORIK);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        QVERIFY(frame->SpeedButton2->isEnabled());
        QCOMPARE(frame->SpeedButton2->toolTip(), QStringLiteral("Lentaro Sorik Auslesen"));
        frame->SpeedButton2->click();
        QCOMPARE(created, 1);
        QCOMPARE(reads, 1);
        QPointer<QWidget> window = frame->readoutWindow();
        QVERIFY(window && window->isVisible());
        frame->SpeedButton2->click();
        QCOMPARE(created, 1);
        window->close();
        QTRY_VERIFY(window.isNull());
        QCOMPARE(frame->DBGrid1->model()->rowCount(), 2);
        const int last = frame->DBGrid1->currentSourceRow();
        QCOMPARE(p.window->Daten()->record(last).value(QStringLiteral("SerialNo")).toString(), QStringLiteral("S-42"));

        // In English the word comes first; the open frame follows the language at once.
        p.window->ChangeLanguage(3);
        QTRY_COMPARE(frame->SpeedButton2->toolTip(), QStringLiteral("Readout Lentaro Sorik"));
        QCOMPARE(frame->PageControl1->tabText(0), QStringLiteral("List"));
        p.window->ChangeLanguage(1);

        // A family without a read-out window has the button disabled with the reason as hint.
        p.click(G::dtKLV);
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(!frame->SpeedButton2->isEnabled());
        QVERIFY(frame->SpeedButton2->toolTip().contains(QStringLiteral("nicht")));
    }

    // Device check: the borrowed window is closed whatever the outcome; only an accepted device runs the action.
    void deviceCheck() {
        ProgramUnderTest p(m_root->path());
        enum class Answer { Accept, Reject, Fail };
        Answer answer = Answer::Accept;
        QList<QPointer<QWidget>> windows;
        p.readouts.add(G::dtVORTAN, ReadoutEntry{[&windows](TfrmDatenModul&, QWidget* parent) {
                                                     auto* w = new QWidget(parent);
                                                     windows << w;
                                                     return w;
                                                 },
                                                 [](QWidget&) {},
                                                 [&answer](QWidget&) {
                                                     if (answer == Answer::Fail)
                                                         throw std::runtime_error("no answer");
                                                     return answer == Answer::Accept;
                                                 }});
        p.click(G::dtVORTAN);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        const struct {
            Answer answer;
            int language;
            bool ran;
            const char* message;
        } cases[] = {{Answer::Accept, 1, true, nullptr},
                     {Answer::Reject, 1, false, "Gerät ist kein Vortan"},
                     {Answer::Reject, 8, false, "Gerät ist kein Vortan -"},
                     {Answer::Reject, 10, false, "Gerät ist kein Vortan"},
                     {Answer::Fail, 1, false, "IR-Kommunikationsfehler!"}};
        for (const auto& c : cases) {
            answer = c.answer;
            p.dm->SetProgrammlanguage(c.language);
            p.ui.messages.clear();
            bool ran = false;
            QCOMPARE(frame->withCheckedDevice([&ran](QWidget&) { ran = true; }), c.ran);
            QCOMPARE(ran, c.ran);
            QCOMPARE(p.ui.messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
            QVERIFY(windows.last().isNull());
        }
        // An action that throws still closes the window.
        answer = Answer::Accept;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 frame->withCheckedDevice([](QWidget&) { throw std::runtime_error("action"); }));
        QVERIFY(windows.last().isNull());
    }

    void deleteMarkedRowsInOneTransaction() {
        ProgramUnderTest p(m_root->path());
        for (const char* s : {"A", "B", "C", "D"})
            p.addMeasurement(QStringLiteral("Tollex"), QLatin1String(s));
        {
            QSqlQuery q(p.dm->UniConnection1());
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Documents (IncNo, Description) SELECT IntIncNo, 'doc' FROM Data "
                                          "WHERE SerialNo = 'A'")));
            // Deleting B fails: nothing of the marked rows may go.
            QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER keepB BEFORE DELETE ON Data WHEN old.SerialNo = 'B' BEGIN "
                                          "SELECT RAISE(ABORT, 'B is kept'); END")));
        }
        p.click(G::dtTOLLEX);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        const auto markRows = [&](int first, int last) {
            frame->DBGrid1->clearSelection();
            for (int r = first; r <= last; ++r)
                frame->DBGrid1->selectionModel()->select(frame->DBGrid1->model()->index(r, 0),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        };
        const auto count = [&](const QString& sql) {
            QSqlQuery q(p.dm->UniConnection1());
            q.exec(sql);
            q.next();
            return q.value(0).toInt();
        };
        markRows(0, 2);
        p.ui.answers = {true};
        frame->deleteMarkedRows();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Data")), 4);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Documents")), 1);
        QCOMPARE(p.ui.messages.size(), 2); // the first-start message, then the failure
        QVERIFY(p.ui.messages.last().contains(QStringLiteral("Exception message = B is kept")));

        {
            QSqlQuery q(p.dm->UniConnection1());
            QVERIFY(q.exec(QStringLiteral("DROP TRIGGER keepB")));
        }
        markRows(0, 2);
        p.ui.answers = {false};
        frame->deleteMarkedRows();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Data")), 4);
        markRows(0, 2);
        p.ui.answers = {true};
        frame->deleteMarkedRows();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Data")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Documents")), 0);
        QCOMPARE(frame->DBGrid1->model()->rowCount(), 1);

        // No rows: no question.
        p.click(G::dtKLV);
        frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        p.ui.questions.clear();
        frame->deleteMarkedRows();
        QVERIFY(p.ui.questions.isEmpty());
    }

    // The filter bar narrows the list of the current type by ranges; emptied, the type filter alone applies.
    void filterBar() {
        ProgramUnderTest p(m_root->path());
        {
            QSqlQuery q(p.dm->UniConnection1());
            for (int v : {5, 10, 15, 20, 25})
                QVERIFY(q.exec(QStringLiteral("INSERT INTO Data (Type, MenuNumber, SerialNo) VALUES ('Mirva', %1, 'm%1')").arg(v)));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Data (Type, MenuNumber) VALUES ('Vortan', 12)")));
        }
        p.click(G::dtMIRVA_ETHAN_TEST);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QLineEdit* menuFilter = nullptr;
        QLineEdit* serialFilter = nullptr;
        for (QLineEdit* e : frame->filterEdits) {
            if (e->property("field").toString() == QLatin1String("MenuNumber"))
                menuFilter = e;
            if (e->property("field").toString() == QLatin1String("SerialNo"))
                serialFilter = e;
        }
        QVERIFY(menuFilter && serialFilter);
        const struct {
            const char* menu;
            const char* serial;
            int rows;
        } cases[] = {{"10--20", "", 3}, {"--20", "", 4}, {"abc--12", "", 2}, {"10--20", "m2", 1}, {"", "m1", 2}, {"", "", 5}};
        for (const auto& c : cases) {
            menuFilter->setText(QLatin1String(c.menu));
            serialFilter->setText(QLatin1String(c.serial));
            frame->applyFilterBar();
            QCOMPARE(p.window->Daten()->rowCount(), c.rows);
        }
        QCOMPARE(p.window->Daten()->filter(), QStringLiteral("Upper(Type)=UPPER('Mirva')"));
    }

    // "..." copies the picked address into the current measurement (fields of equal name); cancelling changes
    // nothing.
    void addressPick() {
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("K1"));
        QSqlQuery(p.dm->UniConnection1())
            .exec(QStringLiteral("INSERT INTO Addresses (Name, FirstName, City) VALUES ('Muster', 'Erika', 'Bonn')"));
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        const auto pick = [](bool accept) {
            QTimer::singleShot(100, [accept] {
                auto* picker = qobject_cast<TfrmAuswahlPanel*>(QApplication::activeModalWidget());
                QVERIFY(picker);
                DataGrid* grid = picker->frame()->DBGrid1;
                grid->setCurrentIndex(grid->model()->index(0, 0));
                accept ? picker->accept() : picker->reject();
            });
        };
        pick(false);
        frame->Button1->click();
        QCOMPARE(p.window->Daten()->record(0).value(QStringLiteral("City")).toString(), QString());
        pick(true);
        frame->Button1->click();
        const QSqlRecord row = p.window->Daten()->record(frame->DBGrid1->currentSourceRow());
        QCOMPARE(row.value(QStringLiteral("City")).toString(), QStringLiteral("Bonn"));
        QCOMPARE(row.value(QStringLiteral("FirstName")).toString(), QStringLiteral("Erika"));
        QCOMPARE(row.value(QStringLiteral("SerialNo")).toString(), QStringLiteral("K1"));
        QCOMPARE(p.window->Daten()->rowCount(), 1);
    }

    void titleClickSorts() {
        ProgramUnderTest p(m_root->path());
        for (const char* s : {"b", "c", "a"})
            p.addMeasurement(QStringLiteral("Quenda"), QLatin1String(s));
        p.click(G::dtQUENDA);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        emit frame->DBGrid1->titleClicked(QStringLiteral("SerialNo"));
        QCOMPARE(p.window->Daten()->record(0).value(QStringLiteral("SerialNo")).toString(), QStringLiteral("a"));
        QCOMPARE(p.window->Daten()->record(2).value(QStringLiteral("SerialNo")).toString(), QStringLiteral("c"));
        QCOMPARE(p.window->Daten()->filter(), QStringLiteral("Upper(Type)=UPPER('Quenda')"));
    }

    // The list's actions that read the database again show a failure (class name and message) instead of
    // letting it leave the slot; here the tables were renamed behind the program's back.
    void listActionFailuresAreShown() {
        ProgramUnderTest p(m_root->path());
        p.addMeasurement(QStringLiteral("KLV"), QStringLiteral("K1"));
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        for (const char* sql :
             {"ALTER TABLE Data RENAME TO DataGone", "ALTER TABLE Design RENAME TO DesignGone"}) {
            QSqlQuery q(p.dm->UniConnection1());
            QVERIFY2(q.exec(QLatin1String(sql)), qPrintable(q.lastError().text()));
        }
        const std::function<void()> actions[] = {
            [&] { emit frame->DBGrid1->titleClicked(QStringLiteral("SerialNo")); },
            [&] { frame->SMDBNavigator1.at(5)->click(); }, // "neu Laden"
            [&] { frame->applyFilterBar(); },
            [&] {
                QTimer::singleShot(0, [] {
                    if (QWidget* dialog = QApplication::activeModalWidget())
                        dialog->close();
                });
                frame->editCaptions(QStringLiteral("Daten"));
            },
            [&] {
                p.window->ZeigeAdressen();
                auto* addresses = qobject_cast<TFrame_Adressen*>(p.window->currentFrame());
                QVERIFY(addresses);
                p.ui.messages.clear();
                emit addresses->refreshRequested();
            },
        };
        for (int i = 0; i < int(std::size(actions)); ++i) {
            p.ui.messages.clear();
            actions[i]();
            QVERIFY2(!p.ui.messages.isEmpty(), qPrintable(QString::number(i)));
            QVERIFY2(p.ui.messages.last().startsWith(QStringLiteral("DatabaseError : ")),
                     qPrintable(p.ui.messages.last()));
        }
    }

    // Closing and starting again opens the same database, with what was stored in it; edits made in the
    // details are kept.
    void restartReopensTheSameDatabase() {
        QString file;
        {
            ProgramUnderTest p(m_root->path());
            file = p.dm->DatabaseFileName;
            p.addMeasurement(QStringLiteral("Pelkin"), QStringLiteral("P1"));
            p.click(G::dtPELKIN);
            auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
            frame->DBGrid1->selectRow(0);
            p.window->Daten()->setData(p.window->Daten()->index(0, p.window->Daten()->fieldIndex(QStringLiteral("Memo"))),
                                       QStringLiteral("kept"));
            p.window->close();
        }
        ProgramUnderTest p(m_root->path());
        QCOMPARE(p.dm->DatabaseFileName, file);
        QCOMPARE(p.ui.messages.size(), 0); // no "database does not exist" this time
        p.click(G::dtPELKIN);
        QCOMPARE(p.window->Daten()->rowCount(), 1);
        QCOMPARE(p.window->Daten()->record(0).value(QStringLiteral("Memo")).toString(), QStringLiteral("kept"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
};

QTEST_MAIN(MainWindowTest)
#include "qt_mainwindow.moc"

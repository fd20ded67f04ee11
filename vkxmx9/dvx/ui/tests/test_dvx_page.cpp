// The DVX page with the real link and device libraries: emulated adapters, the device simulator behind the
// adapter's infrared channel, and the parametrisation file from a local HTTPS service.
#include "DvxSimulator.h"
#include "DvxTestSupport.h"
#include "IniFile.h"
#include "TFrm_BasePageControl.h"
#include "TFrm_DVXInfo.h"
#include "TFrm_LinkSettings.h"
#include "TVKX_ConnectButton.h"
#include "TfrmDatenModul.h"
#include "TlsTestServer.h"
#include "emulated_adapter.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using dvxtest::DvxFixture;

namespace {

// A parametrisation file as the service sends it: one MessagePack map.
const QByteArray ParamFileBytes("\x81\xa1v\xaaPARAMETERS", 14);

void waitFor(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

QStringList visibleTabs(const QTabWidget* tabs) {
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            texts << tabs->tabText(i);
    return texts;
}

// MessagePack bin holding the bytes: how the device keeps its "/sdcard/" files.
std::string wrappedHex(const QByteArray& content) {
    QByteArray packed("\xc4", 1);
    packed.append(char(content.size()));
    return (packed + content).toHex().toStdString();
}

} // namespace

TEST(ConnectButton, StatesAnimationAndPopup) {
    TVKX_ConnectButton button;
    EXPECT_EQ(button.ImageIndex(), 0);
    EXPECT_EQ(button.ConnectType, DefaultConnect);
    // Animation sequences, one step per tick, from the image shown.
    const struct {
        TConnectedType type;
        int start;
        QList<int> images;
    } runs[] = {{irConnect, 0, {6, 7, 8, 1, 6, 7}},
                {btConnect, 0, {9, 10, 11, 2, 9}},
                {DefaultConnect, 2, {3, 4, 5, 0, 3}},
                {irConnect, 10, {10, 10}}, // above the kind's range: stays
                {btConnect, 1, {9, 10}}};
    for (const auto& r : runs) {
        button.SetImageIndex(r.start);
        button.ConnectType = r.type;
        button.SetAnimate(true);
        QList<int> seen;
        for (int i = 0; i < r.images.size(); ++i) {
            button.AnimateStep();
            seen << button.ImageIndex();
        }
        EXPECT_EQ(seen, r.images) << int(r.type) << " from " << r.start;
    }
    // The steps come from the 250 ms timer.
    button.ConnectType = irConnect;
    button.SetImageIndex(0);
    button.SetAnimate(true);
    waitFor([&] { return button.ImageIndex() == 7; }, 5000);
    EXPECT_EQ(button.ImageIndex(), 7);
    // Stopped: no further step; stopping twice does nothing.
    button.SetAnimate(false);
    button.SetAnimate(false);
    const int shown = button.ImageIndex();
    button.AnimateStep();
    EXPECT_EQ(button.ImageIndex(), shown);

    // Connected states keep the kind and the serial; not connected resets both and stops the animation.
    button.SetSerial(QStringLiteral("100/00077"));
    button.SetAnimate(true);
    button.SetConnectedState(buCoIRConnect);
    EXPECT_FALSE(button.Animate());
    EXPECT_EQ(button.ImageIndex(), 1);
    EXPECT_EQ(button.ConnectType, irConnect);
    EXPECT_EQ(button.Serial(), QStringLiteral("100/00077"));
    button.SetConnectedState(buCoBTConnect);
    EXPECT_EQ(button.ImageIndex(), 2);
    button.SetConnectedState(buCoNotConnected);
    EXPECT_EQ(button.ImageIndex(), 0);
    EXPECT_EQ(button.ConnectType, DefaultConnect);
    EXPECT_EQ(button.Serial(), QString());
    // Not connected, the button says what a click offers; its tooltip the state.
    EXPECT_EQ(button.findChildren<QLabel*>().last()->text(), QStringLiteral("Verbinden"));
    EXPECT_TRUE(button.toolTip().startsWith(QStringLiteral("Nicht verbunden\n")))
        << button.toolTip().toStdString();

    // Popup: which entries are usable, by connection kind and read-out switch.
    const QList<QAction*> entries = button.PopupMenu()->actions();
    ASSERT_EQ(entries.size(), 10);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("LINK Einstellungen"));
    EXPECT_EQ(entries[6]->text(), QStringLiteral("Verbindung trennen"));
    const struct {
        TConnectedType type;
        bool read;
        QString enabled; // entries 0, 1, 3, 4, 6, 8, 9
    } menus[] = {{DefaultConnect, false, "1111000"},
                 {irConnect, false, "0000100"},
                 {btConnect, true, "0000111"},
                 {DefaultConnect, true, "1111011"}};
    for (const auto& m : menus) {
        button.ConnectType = m.type;
        button.MeasReadActive = m.read;
        button.PopupOpening();
        QString enabled;
        for (int index : {0, 1, 3, 4, 6, 8, 9})
            enabled += entries[index]->isEnabled() ? u'1' : u'0';
        EXPECT_EQ(enabled, m.enabled) << int(m.type) << m.read;
    }
    // Entries fire their events; the link settings pass the entry.
    QObject* sender = nullptr;
    QObject::connect(&button, &TVKX_ConnectButton::OnLinkSettingsClick, [&](QObject* s) { sender = s; });
    entries[0]->trigger();
    EXPECT_EQ(sender, entries[0]);
    QObject::connect(&button, &TVKX_ConnectButton::OnCloseClick, [&](QObject* s) { sender = s; });
    button.ConnectType = irConnect;
    button.PopupOpening();
    entries[6]->trigger();
    EXPECT_EQ(sender, &button);
}

// The connect menu speaks the language shown: English when the program starts in English, German again after
// a switch back.
TEST(ConnectButton, PopupFollowsTheLanguage) {
    std::vector<std::unique_ptr<QTranslator>> english;
    for (const QString& file : TfrmDatenModul::translationFiles(3)) {
        english.push_back(std::make_unique<QTranslator>());
        ASSERT_TRUE(english.back()->load(file)) << file.toStdString();
        QCoreApplication::installTranslator(english.back().get());
    }
    ASSERT_FALSE(english.empty());
    TVKX_ConnectButton button;
    const auto captions = [&] {
        QStringList texts;
        for (QAction* a : button.PopupMenu()->actions())
            if (!a->isSeparator())
                texts << a->text();
        return texts;
    };
    EXPECT_EQ(captions(), QStringList({"LINK settings", "Remove BT device", "Connect IR", "Connect BT",
                                       "Disconnect", "Read measurements IR", "Read measurements BT"}));
    for (const auto& t : english)
        QCoreApplication::removeTranslator(t.get());
    // The language change reaches the window as a posted event.
    waitFor([&] { return captions().at(2) == QStringLiteral("Verbinden IR"); }, 5000);
    EXPECT_EQ(captions().at(2), QStringLiteral("Verbinden IR"));
}

TEST(LinkSettings, ChooseAndRenameTheAdapter) {
    DvxFixture f;
    linkemu::Bus bus;
    IniFile ini(f.dm->GetIniPath());
    {
        // No adapter at all: the dialog is not shown.
        TFrm_LinkSettings dialog(*f.dm);
        EXPECT_FALSE(dialog.FormShow());
        EXPECT_EQ(f.ui.messages, QStringList{"Es ist kein LINK verbunden!"});
    }
    bus.add({.proc_id = 0x1111000000000001ULL, .fw_version = 12});
    bus.add({.proc_id = 0xF000000000000002ULL, .fw_version = 17}); // above 2^63
    {
        // Nothing stored: the first adapter, its firmware, no name; closing stores it.
        TFrm_LinkSettings dialog(*f.dm);
        ASSERT_TRUE(dialog.FormShow());
        EXPECT_EQ(dialog.cobLinks->count(), 2);
        EXPECT_EQ(dialog.cobLinks->currentIndex(), 0);
        EXPECT_EQ(dialog.lbFirm->text(), QStringLiteral("12"));
        EXPECT_EQ(dialog.Edit1->text(), QString());
        // An empty name is refused.
        f.ui.messages.clear();
        dialog.Button2->click();
        EXPECT_EQ(f.ui.messages, QStringList{"Sie müssen zuerst einen Namen für das LINK eingeben!"});
        // Choosing the second adapter and renaming it.
        dialog.cobLinks->setCurrentIndex(1);
        dialog.cobLinksChange();
        EXPECT_EQ(dialog.lbFirm->text(), QStringLiteral("17"));
        dialog.Edit1->setText(QStringLiteral("Werkstatt"));
        dialog.Button2->click();
        EXPECT_EQ(dialog.cobLinks->itemText(1), QStringLiteral("Werkstatt"));
        EXPECT_EQ(dialog.cobLinks->currentIndex(), 1);
        dialog.buClose->click();
    }
    EXPECT_EQ(ini.readString(QStringLiteral("Link"), QStringLiteral("current")),
              QStringLiteral("17293822569102704642"));
    EXPECT_EQ(f.dm->GetLinkIDFromIni(), 0xF000000000000002ULL);
    {
        // Reopened: the stored adapter with its new name.
        TFrm_LinkSettings dialog(*f.dm);
        ASSERT_TRUE(dialog.FormShow());
        EXPECT_EQ(dialog.cobLinks->currentIndex(), 1);
        EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("Werkstatt"));
        EXPECT_EQ(dialog.lbFirm->text(), QStringLiteral("17"));
    }
}

TEST(LinkSettings, AStoredAdapterThatIsAbsentLetsTheUserChooseAPresentOne) {
    DvxFixture f;
    linkemu::Bus bus;
    bus.add({.proc_id = 0x1111000000000001ULL, .fw_version = 12});
    const auto second = bus.add({.proc_id = 0x2222000000000002ULL, .fw_version = 17});
    IniFile ini(f.dm->GetIniPath());
    // The adapter chosen once was replaced.
    ini.writeString(QStringLiteral("Link"), QStringLiteral("current"), QStringLiteral("4711"));
    EXPECT_FALSE(f.dm->ConnectLink());
    f.ui.messages.clear();
    TFrm_BasePageControl page(*f.dm);
    // The connect button's "LINK Einstellungen": the dialog opens with the first present adapter; the user
    // chooses the second and closes.
    bool shown = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TFrm_LinkSettings*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        watch.stop();
        shown = true;
        EXPECT_EQ(dialog->cobLinks->count(), 2);
        EXPECT_EQ(dialog->cobLinks->currentIndex(), 0);
        EXPECT_EQ(dialog->lbFirm->text(), QStringLiteral("12"));
        dialog->cobLinks->setCurrentIndex(1);
        emit dialog->cobLinks->activated(1);
        EXPECT_EQ(dialog->lbFirm->text(), QStringLiteral("17"));
        dialog->buClose->click();
    });
    watch.start();
    for (QAction* a : page.buConnect->PopupMenu()->actions())
        if (a->text() == QStringLiteral("LINK Einstellungen"))
            a->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join(u'|').toStdString();
    EXPECT_EQ(f.dm->GetLinkIDFromIni(), 0x2222000000000002ULL);
    // The chosen adapter is the one opened now.
    EXPECT_TRUE(f.dm->ConnectLink());
    EXPECT_TRUE(second->claimed());
}

namespace {

const QString Token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.device.token");

const QString Address = QStringLiteral("001A7DDA7113");

// A DVX page on device type 100 over an emulated adapter whose infrared channel, or the connection of its
// Bluetooth module, carries the simulator.
struct PageFixture {
    DvxFixture f;
    linkemu::Bus bus;
    std::shared_ptr<linkemu::Adapter> adapter;
    dvxsim::Simulator sim;
    tlstest::TlsServer web{true};
    std::unique_ptr<TFrm_BasePageControl> page;

    explicit PageFixture(int deviceType, linkemu::Channel channel = linkemu::Ir)
        : sim({"--cpu", "0x00C0FFEE12345678"}) {
        adapter = bus.add({.proc_id = 0x2222000000000003ULL});
        bus.use_real_time(true);
        EXPECT_EQ(sim.control("set device_type " + std::to_string(deviceType)), "ok");
        EXPECT_EQ(sim.control("file /dev_mode 01"), "ok");
        EXPECT_EQ(sim.control("file /sdcard/EXT/TOKEN.JWT " + wrappedHex(Token.toLatin1())), "ok");
        const int fd = ::open(sim.port.c_str(), O_RDWR | O_NOCTTY);
        termios raw{};
        ::tcgetattr(fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(fd, TCSANOW, &raw);
        adapter->set_flush_ms(8);
        if (channel == linkemu::Bt)
            adapter->set_bt_module({});
        adapter->carry(channel, fd);
        EXPECT_TRUE(web.ok());
        web.answer(QStringLiteral("GET /dvx/1.0/paramfiles/"), 200, ParamFileBytes);
        f.dm->SetCurrentDeviceType(100);
        page = std::make_unique<TFrm_BasePageControl>(
            *f.dm, nullptr, TVKX_RestSettings{web.origin() + QStringLiteral("/dvx/1.0"), web.authority()});
        page->resize(900, 650);
        page->show();
    }
    // The connect button's entry as the user finds it when opening the popup.
    QAction* popupEntry(const QString& text) const {
        page->buConnect->PopupOpening();
        for (QAction* a : page->buConnect->PopupMenu()->actions())
            if (a->text() == text) {
                EXPECT_TRUE(a->isEnabled()) << text.toStdString();
                return a;
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }
    // Waits for the connect message and checks what the page shows and the device got: data mode, the
    // parametrisation file asked for with the device's token.
    void expectConnected(TConnectedStateType state, int image) {
        waitFor([&] { return page->buConnect->ConnectedState() == state; });
        ASSERT_EQ(page->buConnect->ConnectedState(), state);
        EXPECT_FALSE(page->buConnect->Animate());
        EXPECT_EQ(page->buConnect->ImageIndex(), image);
        EXPECT_EQ(page->buConnect->Serial(), QStringLiteral("100/00077"));
        EXPECT_EQ(visibleTabs(page->pcMain),
                  QStringList({"Messungen", "Information", "Einstellungen", "Mobile Datenerfassung"}));
        EXPECT_EQ(sim.control("get /dev_mode"), "ok 06");
        const QList<QJsonObject> requests = web.requests();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0]["path"].toString(), QStringLiteral("/dvx/1.0/paramfiles/"));
        const QByteArray digest =
            QCryptographicHash::hash(("Bearer " + Token).toUtf8(), QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(requests[0]["headers"].toObject()["authorization"].toString(),
                  QStringLiteral("sha256:") + QString::fromLatin1(digest));
        EXPECT_EQ(f.dm->ParamFile, f.root.root() + QStringLiteral("/ValmorGmbH/Api/param.zvq"));
        EXPECT_EQ(dbtest::fileBytes(f.dm->ParamFile), ParamFileBytes);
    }
    // Connected once more (the device known, the tabs shown).
    void expectConnectedAgain() {
        waitFor([&] {
            return page->buConnect->ConnectedState() == buCoIRConnect &&
                   page->pcMain->isTabVisible(page->pcMain->indexOf(page->tbsConfig));
        });
        EXPECT_EQ(page->buConnect->ConnectedState(), buCoIRConnect);
        EXPECT_TRUE(page->pcMain->isTabVisible(page->pcMain->indexOf(page->tbsConfig)));
    }
    // The settings tab (a frame only for a connected device) is shown when the device goes away: the page
    // returns to the overview and says so once.
    void expectOverviewWhenTheDeviceGoes() {
        page->pcMain->setCurrentWidget(page->tbsConfig);
        ASSERT_EQ(page->activeFrame()->objectName(), QStringLiteral("Frm_DVXConfig"));
        EXPECT_EQ(page->frameList(), QStringList{"Frm_DVXConfig=Geräteeinstellungen"});
        f.ui.messages.clear();
        ASSERT_EQ(sim.control("vanish"), "ok");
        waitFor([&] { return !f.ui.messages.isEmpty(); });
        EXPECT_EQ(f.ui.messages, QStringList{"Die Verbindung zum Gerät wurde getrennt!"});
        QApplication::processEvents();
        EXPECT_EQ(page->pcMain->currentWidget(), page->tbsAnalysis);
        ASSERT_NE(page->activeFrame(), nullptr);
        EXPECT_EQ(page->activeFrame()->objectName(), QStringLiteral("Frm_DVXAnalysis"));
        EXPECT_EQ(page->frameList(), QStringList{"Frm_DVXAnalysis=Übersicht"});
        EXPECT_EQ(visibleTabs(page->pcMain), QStringList{"Messungen"});
    }
    QStringList devices() const {
        return f.sql(QStringLiteral("SELECT Name, Serial, Device_Typ FROM Devices")).split('\n');
    }
};

} // namespace

TEST(DvxPage, NewPageShowsTheMeasurementsTabWithItsOverview) {
    DvxFixture f;
    linkemu::Bus bus; // no adapter
    f.dm->SetCurrentDeviceType(100);
    TFrm_BasePageControl page(*f.dm);
    EXPECT_EQ(visibleTabs(page.pcMain), QStringList{"Messungen"});
    ASSERT_NE(page.activeFrame(), nullptr);
    EXPECT_EQ(page.activeFrame()->objectName(), QStringLiteral("Frm_DVXAnalysis"));
    EXPECT_EQ(page.activeFrame()->naviTexts(), QStringList{"Übersicht -> "});
    EXPECT_EQ(page.activeFrame()->backImage(), 1);
    EXPECT_EQ(page.activeFrame()->forwardImage(), 3);
    // The buttons show those images, not texts.
    const auto same = [](const QIcon& a, const QIcon& b) {
        return !a.isNull() && a.pixmap(28, 28).toImage() == b.pixmap(28, 28).toImage();
    };
    EXPECT_TRUE(page.activeFrame()->backButton()->text().isEmpty());
    EXPECT_TRUE(same(page.activeFrame()->backButton()->icon(), TVKX_DVXBaseFrame::naviImage(1)));
    EXPECT_TRUE(same(page.activeFrame()->forwardButton()->icon(), TVKX_DVXBaseFrame::naviImage(3)));
    EXPECT_FALSE(same(TVKX_DVXBaseFrame::naviImage(0), TVKX_DVXBaseFrame::naviImage(1)));
    // The connect button's popup entries have their images: infrared, Bluetooth, disconnect, link settings.
    QMap<QString, QIcon> icons;
    for (const QAction* a : page.buConnect->PopupMenu()->actions())
        icons.insert(a->text(), a->icon());
    for (const char* entry : {"LINK Einstellungen", "Verbinden IR", "Verbinden BT", "Verbindung trennen"})
        EXPECT_FALSE(icons.value(QLatin1String(entry)).isNull()) << entry;
    EXPECT_TRUE(icons.value(QStringLiteral("BT-Gerät entfernen")).isNull());
    EXPECT_TRUE(
        same(icons.value(QStringLiteral("Messdaten lesen IR")), icons.value(QStringLiteral("Verbinden IR"))));
    EXPECT_FALSE(
        same(icons.value(QStringLiteral("Verbinden BT")), icons.value(QStringLiteral("Verbinden IR"))));
    EXPECT_EQ(page.buConnect->ImageIndex(), 0);
    EXPECT_TRUE(page.buConnect->MeasReadActive); // the overview offers the read-out
    // Back on the first and forward on the last step do nothing.
    QPointer<TVKX_DVXBaseFrame> frame = page.activeFrame();
    frame->buBackClick();
    frame->buForwardClick();
    QApplication::processEvents();
    EXPECT_EQ(page.activeFrame(), frame.data());
    // Connecting without any adapter: the data module's message, no animation.
    page.buConnect->PopupMenu()->actions().at(3)->trigger();
    EXPECT_EQ(f.ui.messages.size(), 1);
    EXPECT_FALSE(page.buConnect->Animate());
    EXPECT_EQ(page.buConnect->ConnectType, DefaultConnect);
}

TEST(DvxPage, InfraredConnectRegistersTheDeviceAndFetchesItsParametrisation) {
    PageFixture p(100);
    const QString tmp = p.f.root.root();
    p.popupEntry(QStringLiteral("Verbinden IR"))->trigger();
    EXPECT_TRUE(p.page->buConnect->Animate());
    EXPECT_EQ(p.page->buConnect->ConnectType, irConnect);
    p.expectConnected(buCoIRConnect, 1);
    // The device registered once, beside the fixture's own, with the address it reported.
    EXPECT_EQ(p.devices(), QStringList({"Quenda3|100/00042|100", "Quenda3|100/00077|100"}));
    EXPECT_EQ(p.f.sql(QStringLiteral("SELECT Bt_mac FROM Devices WHERE Serial = '100/00077'")),
              QStringLiteral("ffffffffffff"));

    // What the user sees after the connect on the information tab: the picture saved as PNG holds the
    // device's name and type as the frame draws them.
    p.page->pcMain->setCurrentWidget(p.page->tbsInfo);
    auto* info = qobject_cast<TFrm_DVXInfo*>(p.page->activeFrame());
    ASSERT_NE(info, nullptr);
    waitFor([&] { return info->LoadReady(); });
    QApplication::processEvents();
    EXPECT_EQ(info->lbDeviceName->text(), TFrmDVX_Datenmodul::GetDeviceName(100));
    EXPECT_EQ(info->lbDeviceTyp->text(), QStringLiteral("100"));
    const QString shot = tmp + QStringLiteral("/dvx_page_connected.png");
    ASSERT_TRUE(p.page->grab().save(shot));
    if (const char* keep = std::getenv("MX9_SCREENSHOT_DIR"))
        QFile::copy(shot, QString::fromLocal8Bit(keep) + QStringLiteral("/dvx_page_connected.png"));
    const QImage saved = QImage(shot).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(saved.size(), p.page->size());
    for (QLabel* label : {info->lbDeviceName, info->lbDeviceTyp}) {
        SCOPED_TRACE(label->text().toStdString());
        ASSERT_TRUE(label->isVisibleTo(p.page.get()));
        const QRect area(label->mapTo(p.page.get(), QPoint(0, 0)), label->size());
        ASSERT_TRUE(saved.rect().contains(area));
        const QImage drawn = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(saved.copy(area), drawn);
        // And it is text on the background, not an empty field.
        QSet<QRgb> colours;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                colours.insert(drawn.pixel(x, y));
        EXPECT_GT(colours.size(), 2);
    }

    p.expectOverviewWhenTheDeviceGoes();
    // The infrared channel waits for the device again.
    EXPECT_TRUE(p.page->buConnect->Animate());

    // "Verbindung trennen" ends in not connected.
    p.popupEntry(QStringLiteral("Verbindung trennen"))->trigger();
    EXPECT_EQ(p.page->buConnect->ConnectedState(), buCoNotConnected);
    EXPECT_FALSE(p.page->buConnect->Animate());
    EXPECT_FALSE(p.f.dm->VKX_Link->Connected());
}

// A parametrisation file that comes too slowly: after a moment a modal progress window offers to cancel it;
// cancelled, the device stays connected and no file is written.
TEST(DvxPage, SlowParametrisationDownloadCancelledByTheUser) {
    PageFixture p(100);
    p.web.answer(QStringLiteral("GET /dvx/1.0/paramfiles/"), 200, {}, {}, false,
                 QJsonObject{{"zeros", 100}, {"trickle", 1}});
    QPointer<QProgressDialog> shown;
    bool found = false;
    QString label;
    // The window appears while the download still waits, so it is found by a timer.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!dialog || found)
            return;
        found = true;
        shown = dialog;
        label = dialog->labelText();
        QPushButton* cancel = dialog->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    watch.start(50);
    p.popupEntry(QStringLiteral("Verbinden IR"))->trigger();
    waitFor([&] { return found && !shown; });
    watch.stop();
    ASSERT_TRUE(found);
    // The window went with the download.
    EXPECT_FALSE(shown);
    EXPECT_EQ(label, QStringLiteral("Parametrierdatei wird geladen …"));
    EXPECT_EQ(p.page->buConnect->ConnectedState(), buCoIRConnect);
    EXPECT_EQ(p.web.requests().size(), 1);
    EXPECT_FALSE(QFile::exists(p.f.root.root() + QStringLiteral("/ValmorGmbH/Api/param.zvq")));
    p.popupEntry(QStringLiteral("Verbindung trennen"))->trigger();
}

TEST(DvxPage, BluetoothConnectToAKnownDeviceThenDisconnectAndDeviceGone) {
    PageFixture p(100, linkemu::Bt);
    p.f.dm->AddDevice(QStringLiteral("Werkstatt"), QStringLiteral("100/00077"), Address, 100);
    // The known devices to choose from; the chosen one is called by its address.
    p.popupEntry(QStringLiteral("Verbinden BT"))->trigger();
    const QList<QAction*> entries = p.page->PomBTDevice->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1]->text(), QStringLiteral("Werkstatt (100/00077)"));
    entries[1]->trigger();
    EXPECT_TRUE(p.page->buConnect->Animate());
    EXPECT_EQ(p.page->buConnect->ConnectType, btConnect);
    p.expectConnected(buCoBTConnect, 2);
    EXPECT_EQ(p.adapter->bt_commands(), std::vector<std::string>{"ATD " + Address.toStdString()});
    EXPECT_EQ(p.f.dm->VKX_Link->GetActiveCom(), p.f.dm->VKX_COM_BT);
    // Known already: no second row.
    EXPECT_EQ(p.devices(), QStringList({"Quenda3|100/00042|100", "Werkstatt|100/00077|100"}));
    EXPECT_TRUE(p.f.ui.messages.isEmpty());

    // "Verbindung trennen": the device is put back into its normal mode, the adapter closed.
    p.popupEntry(QStringLiteral("Verbindung trennen"))->trigger();
    EXPECT_EQ(p.sim.control("get /dev_mode"), "ok 02");
    EXPECT_EQ(p.page->buConnect->ConnectedState(), buCoNotConnected);
    EXPECT_FALSE(p.page->buConnect->Animate());
    EXPECT_FALSE(p.f.dm->VKX_Link->Connected());
    EXPECT_FALSE(p.adapter->claimed());
    // The disconnect was asked for: the device tabs go, and it is not reported as a lost connection.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_EQ(p.f.ui.messages, QStringList{});
    EXPECT_EQ(visibleTabs(p.page->pcMain), QStringList{"Messungen"});
    EXPECT_EQ(p.page->buConnect->ConnectedState(), buCoNotConnected);

    // Connected again, then the device goes away while its settings are shown: the page returns to the
    // overview, the Bluetooth connection is dropped once and the button shows not connected.
    p.popupEntry(QStringLiteral("Verbinden BT"))->trigger();
    p.page->PomBTDevice->actions().at(1)->trigger();
    waitFor([&] { return p.page->buConnect->ConnectedState() == buCoBTConnect; });
    ASSERT_EQ(p.page->buConnect->ConnectedState(), buCoBTConnect);
    EXPECT_EQ(p.adapter->bt_commands().size(), 2u);
    p.expectOverviewWhenTheDeviceGoes();
    EXPECT_FALSE(p.f.dm->VKX_COM_BT->GetComState());
    EXPECT_TRUE(p.f.dm->VKX_Link->Connected());
    EXPECT_EQ(p.page->buConnect->ConnectedState(), buCoNotConnected);
    EXPECT_FALSE(p.page->buConnect->Animate());
    // No second disconnect follows the drop.
    waitFor([] { return false; }, 1000);
    EXPECT_EQ(p.f.ui.messages.size(), 1);
}

TEST(DvxPage, AFailedParametrisationDownloadIsShownWithItsReason) {
    const QString failed = QStringLiteral("Die Parametrierdatei konnte nicht geladen werden: ");
    {
        // The service refuses: its answer is the reason.
        PageFixture p(100);
        p.web.answer(QStringLiteral("GET /dvx/1.0/paramfiles/"), 503, "Wartungsarbeiten");
        p.popupEntry(QStringLiteral("Verbinden IR"))->trigger();
        waitFor([&] { return !p.f.ui.messages.isEmpty(); });
        EXPECT_EQ(p.f.ui.messages, QStringList{failed + QStringLiteral("Wartungsarbeiten")});
        EXPECT_FALSE(QFileInfo::exists(p.f.dm->ParamFile));
        // Disconnected by the user and connected again: the failed download is neither tried nor reported
        // again on this visit of the page.
        p.popupEntry(QStringLiteral("Verbindung trennen"))->trigger();
        p.popupEntry(QStringLiteral("Verbinden IR"))->trigger();
        p.expectConnectedAgain();
        EXPECT_EQ(p.web.requests().size(), 1);
        EXPECT_EQ(p.f.ui.messages, QStringList{failed + QStringLiteral("Wartungsarbeiten")});
        // A new visit tries again.
        p.popupEntry(QStringLiteral("Verbindung trennen"))->trigger();
        p.page = std::make_unique<TFrm_BasePageControl>(
            *p.f.dm, nullptr,
            TVKX_RestSettings{p.web.origin() + QStringLiteral("/dvx/1.0"), p.web.authority()});
        p.popupEntry(QStringLiteral("Verbinden IR"))->trigger();
        waitFor([&] { return p.f.ui.messages.size() == 2; });
        EXPECT_EQ(p.web.requests().size(), 2);
        EXPECT_EQ(p.f.ui.messages.value(1), failed + QStringLiteral("Wartungsarbeiten"));
        p.popupEntry(QStringLiteral("Verbindung trennen"))->trigger();
    }
    // No service at the API's address: the transport's failure is named.
    PageFixture p(100);
    p.page = std::make_unique<TFrm_BasePageControl>(
        *p.f.dm, nullptr,
        TVKX_RestSettings{QStringLiteral("https://127.0.0.1:1/dvx/1.0"), p.web.authority()});
    p.page->show();
    p.popupEntry(QStringLiteral("Verbinden IR"))->trigger();
    waitFor([&] { return !p.f.ui.messages.isEmpty(); });
    ASSERT_EQ(p.f.ui.messages.size(), 1);
    EXPECT_TRUE(p.f.ui.messages[0].startsWith(failed)) << p.f.ui.messages[0].toStdString();
    EXPECT_GT(p.f.ui.messages[0].size(), failed.size());
}

TEST(DvxPage, AFailedDownloadUsesTheStoredParametrisationFileWithoutABox) {
    PageFixture p(100);
    p.web.answer(QStringLiteral("GET /dvx/1.0/paramfiles/"), 503, "Wartungsarbeiten");
    // A copy from an earlier download where the program keeps it.
    const QString stored = TVKX_Rest_Connection().DefaultParamFile().LocalPath;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(stored).absolutePath()));
    {
        QFile file(stored);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ParamFileBytes);
    }
    // The connect button says what it offers before the connection, and the device after it.
    EXPECT_EQ(p.page->buConnect->findChildren<QLabel*>().value(1)->text(), QStringLiteral("Verbinden"));
    EXPECT_TRUE(p.page->buConnect->toolTip().startsWith(QStringLiteral("Nicht verbunden")));
    p.popupEntry(QStringLiteral("Verbinden IR"))->trigger();
    const auto notice = [&] {
        QString text;
        for (const TVKX_DVXBaseFrame* frame : p.page->findChildren<TVKX_DVXBaseFrame*>())
            text += frame->notice();
        return text;
    };
    waitFor([&] { return !notice().isEmpty(); });
    EXPECT_EQ(notice(), QStringLiteral("Parametrierdatei nicht aktualisiert (Wartungsarbeiten), die "
                                       "gespeicherte wird verwendet."));
    EXPECT_EQ(p.f.dm->ParamFile, stored);
    EXPECT_EQ(dbtest::fileBytes(stored), ParamFileBytes);
    EXPECT_EQ(p.f.ui.messages, QStringList{});
    EXPECT_EQ(p.page->buConnect->toolTip().section(u'\n', 0, 0),
              QStringLiteral("Über Infrarot verbunden: ") + p.page->buConnect->Serial());
    p.popupEntry(QStringLiteral("Verbindung trennen"))->trigger();
}

TEST(DvxPage, DeviceOfAnotherTypeIsRefused) {
    PageFixture p(110);
    p.popupEntry(QStringLiteral("Verbinden IR"))->trigger();
    waitFor([&] { return !p.f.ui.messages.isEmpty(); });
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    // Said once: the warning tells that the connection goes, no lost connection follows.
    EXPECT_EQ(p.f.ui.messages,
              QStringList({QStringLiteral("Das Gerät ist kein %1, die Verbindung wird wieder getrennt!")
                               .arg(TFrmDVX_Datenmodul::GetDeviceName(100))}));
    EXPECT_FALSE(p.f.dm->VKX_Link->Connected());
    EXPECT_EQ(p.page->buConnect->ConnectedState(), buCoNotConnected);
    EXPECT_EQ(visibleTabs(p.page->pcMain), QStringList{"Messungen"});
    // Neither the device mode nor the device table touched, nothing downloaded.
    EXPECT_EQ(p.sim.control("get /dev_mode"), "ok 01");
    EXPECT_EQ(p.devices(), QStringList{"Quenda3|100/00042|100"});
    EXPECT_TRUE(p.web.requests().isEmpty());
}

TEST(DvxPage, RemovingAKnownDeviceDeletesExactlyItsRow) {
    DvxFixture f;
    linkemu::Bus bus;
    f.dm->AddDevice(QStringLiteral("Quenda3"), QStringLiteral("100/00043"), QStringLiteral("AA"), 100);
    f.dm->AddDevice(QStringLiteral("Keller (2)"), QStringLiteral("100/00044"), QStringLiteral("BB"), 100);
    TFrm_BasePageControl page(*f.dm);
    page.buConnect->PopupMenu()->actions().at(1)->trigger();
    QList<QAction*> entries = page.PomBTDevice->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1]->text(), QStringLiteral("Quenda3 (100/00043)"));
    // No (or Cancel) keeps every row; Yes deletes the chosen one only.
    f.ui.answers = {false};
    entries[1]->trigger();
    EXPECT_EQ(f.ui.yesNoCancel, QStringList{"Soll dieses Gerät wirklich gelöscht werden?"});
    EXPECT_EQ(f.sql(QStringLiteral("SELECT count(*) FROM Devices")), QStringLiteral("3"));
    f.ui.answers = {true};
    entries[1]->trigger();
    EXPECT_EQ(f.sql(QStringLiteral("SELECT Serial FROM Devices ORDER BY Serial")),
              QStringLiteral("100/00042\n100/00044"));
    // A name with brackets of its own still names its device.
    EXPECT_EQ(entries[2]->text(), QStringLiteral("Keller (2) (100/00044)"));
    f.ui.answers = {true};
    entries[2]->trigger();
    EXPECT_EQ(f.sql(QStringLiteral("SELECT Serial FROM Devices")), QStringLiteral("100/00042"));
    EXPECT_EQ(f.ui.questions.last(), QStringLiteral("Soll dieses Gerät wirklich gelöscht werden?"));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

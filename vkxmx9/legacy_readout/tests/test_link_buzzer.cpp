// The read-out windows on a link adapter: the adapter sounds its connect buzzer when a read of the device
// begins and its finish buzzer once the read is done, with the port name written in any letter case.
#include "ReadoutTestSupport.h"
#include "TReadoutWindow.h"
#include "TfrmKLV_ZimbaAuslesen.h"
#include "TfrmQuendaAuslesen.h"
#include "Tfrm_Mirva_Auslesen.h"
#include "Tfrm_Sorik_Auslesen.h"
#include "Tfrm_Tollex_Auslesen.h"
#include "Tfrm_Vortan_Auslesen.h"

#include "device_commands.h"
#include "emulated_adapter.h"
#include "families.h"
#include "klv_memories.h"
#include "legacy_device.h"
#include "r593_devices.h"
#include "stack_memories.h"

#include "tests/ProviderFixture.h"

#include <IniFile.h>
#include <MemTable.h>

#include <QPushButton>

#include <link.h>

namespace {

[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

using legacy_sim::Family;
using legacy_sim::LegacyDevice;

constexpr std::uint64_t kAdapterId = 0x0102030405060708ULL;
constexpr std::uint8_t kSetBuzzer = 3; // the adapter's vendor request that sets the buzzer

struct Window {
    const char* name;
    const char* section;
    const TVkxDeviceType TVkxGeraete::*type;
    std::function<void(LegacyDevice&)> load;
    std::function<TReadoutWindow*(TfrmDatenModul&, ReadoutUi*)> create;
};

std::vector<Window> windows() {
    return {
        {"Tollex", "TOLLEX", &TVkxGeraete::Vkx_Tollex,
         [](LegacyDevice& d) { legacy_sim::loadTollexDevice(d, Family::Tollex2); },
         [](TfrmDatenModul& dm, ReadoutUi* ui) { return createTollexReadoutWindow(dm, nullptr, ui); }},
        {"Sorik", "SORIK", &TVkxGeraete::Vkx_Sorik,
         [](LegacyDevice& d) { legacy_sim::loadFamily(d, Family::Sorik); },
         [](TfrmDatenModul& dm, ReadoutUi* ui) { return createSorikReadoutWindow(dm, nullptr, ui); }},
        {"Quenda", "QUENDA", &TVkxGeraete::Vkx_Quenda,
         [](LegacyDevice& d) { legacy_sim::loadQuendaDevice(d, Family::Quenda2); },
         [](TfrmDatenModul& dm, ReadoutUi* ui) { return createQuendaReadoutWindow(dm, nullptr, ui); }},
        {"Mirva", "MIRVA", &TVkxGeraete::Vkx_Mirva,
         [](LegacyDevice& d) { legacy_sim::loadMirvaDevice(d, Family::Mirva2); },
         [](TfrmDatenModul& dm, ReadoutUi* ui) { return createMirvaReadoutWindow(dm, nullptr, ui); }},
        {"KLV", "KLV", &TVkxGeraete::Vkx_KLV,
         [](LegacyDevice& d) { legacy_sim::loadKlvDevice(d, legacy_sim::klvDevice(3)); },
         [](TfrmDatenModul& dm, ReadoutUi* ui) {
             return createKlvZimbaReadoutWindow(dm, KlvZimbaFamily::KLV, nullptr, ui);
         }},
        {"Vortan", "VORTAN", &TVkxGeraete::Vkx_Vortan,
         [](LegacyDevice& d) {
             legacy_sim::loadR593(d, legacy_sim::r593Personality(legacy_sim::R593Family::Vortan));
         },
         [](TfrmDatenModul& dm, ReadoutUi* ui) {
             return createVortanReadoutWindow(dm, R593Kind::Vortan, nullptr, ui);
         }},
    };
}

// The buzzer modes the adapter was set to, in order.
std::vector<int> buzzer(const linkemu::Adapter& adapter) {
    std::vector<int> modes;
    for (const linkemu::Event& e : adapter.events())
        if (e.kind == linkemu::Event::Control && e.setup[1] == kSetBuzzer && e.ok)
            modes.push_back(e.data.empty() ? -1 : e.data[0]);
    return modes;
}

class LinkBuzzerTest : public dbtest::ProviderFixture {};

TEST_P(LinkBuzzerTest, EveryReadoutWindowSoundsConnectAndFinish) {
    for (const Window& family : windows()) {
        SCOPED_TRACE(family.name);
        linkemu::Bus bus;
        LegacyDevice device;
        auto state = legacy_sim::installCommands(device);
        family.load(device);
        // The adapter's infrared channel leads to the simulated device.
        const std::shared_ptr<linkemu::Adapter> adapter = bus.add({.proc_id = kAdapterId});
        // The handler lives in the adapter: it reaches the adapter through a plain pointer (the bus keeps it),
        // as a captured shared pointer would keep the adapter alive for ever.
        adapter->on_out(linkemu::Ir, [&device, in = adapter.get()](const std::vector<std::uint8_t>& bytes) {
            const std::string reply = device.receive(std::string(bytes.begin(), bytes.end()));
            if (!reply.empty())
                in->push_in(linkemu::Ir, std::vector<std::uint8_t>(reply.begin(), reply.end()));
        });
        {
            IniFile ini(dm->IniDateiFileName);
            const QString section = QLatin1String(family.section);
            ini.writeString(section, QStringLiteral("Port"), QStringLiteral("link_%1").arg(kAdapterId));
            ini.writeInteger(section, QStringLiteral("Vers"), 2);
        }
        dm->Geraet->AktGeraeteTyp = &((*dm->Geraet).*family.type);
        readouttest::FakeReadoutUi ui;
        QPointer<TReadoutWindow> window = family.create(*dm, &ui);
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->IrPort1.Initialisieren());
        EXPECT_EQ(buzzer(*adapter), std::vector<int>{}); // opening the port sounds nothing
        window->Button1->click(); // the window's read button
        EXPECT_EQ(ui.errors, QStringList());
        EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
        EXPECT_GT(dm->Readout.Messungen.recordCount(), 0);
        EXPECT_EQ(buzzer(*adapter), (std::vector<int>{LINK_BUZZER_CONNECT, LINK_BUZZER_FINISH}));

        if (auto* klv = qobject_cast<TfrmKLV_ZimbaAuslesen*>(window.data())) {
            // The data rescue walks on to the free slot below the last header, whose damaged header ends the
            // read: its message alone, no word of a finished read and no finish buzzer.
            adapter->clear_events();
            ui.messages.clear();
            klv->Image1DblClick();
            klv->BtnDatenrettung->click();
            EXPECT_EQ(ui.errors, QStringList());
            ASSERT_EQ(ui.messages.size(), 1);
            EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("Das Auslesen endet hier.")))
                << ui.messages[0].toStdString();
            EXPECT_EQ(buzzer(*adapter), std::vector<int>{LINK_BUZZER_CONNECT});
        }

        // A device of another family: the read begins with the connect buzzer, but nothing was read to the end.
        adapter->clear_events();
        device.setHandler(2, [](LegacyDevice&, const legacy_sim::Request&) { return std::string(1, '\0'); });
        device.setHandler(20, [](LegacyDevice&, const legacy_sim::Request& r) {
            return std::string(r.payload.size() >= 4 ? static_cast<unsigned char>(r.payload[3]) : 0, '\0');
        });
        ui.messages.clear();
        window->Button1->click(); // the window's read button
        EXPECT_EQ(buzzer(*adapter), std::vector<int>{LINK_BUZZER_CONNECT});
        EXPECT_FALSE(ui.messages.contains(QStringLiteral("Auslesen beendet!")));
        delete window.data();
    }
}

INSTANTIATE_TEST_SUITE_P(Providers, LinkBuzzerTest, ::testing::Values(SchemaSql::ProviderSQLite),
                         [](const auto& info) { return info.param.toStdString(); });

} // namespace

// The footer-text dialog on the simulated device, through the port of the family's read-out window: the bytes
// it stores in the device's EEPROM, what it reads back, and texts or devices it must not write.
#include "StackWindowFixture.h"
#include "TfrmKLV_ZimbaAuslesen.h"
#include "Tfrm_Kopfdaten.h"
#include "Tfrm_Tollex_Auslesen.h"

#include "klv_memories.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Registered during static initialization, so the widget application environment of WidgetApp is
// in place before any test of this file builds a window or dialog.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

// Each open method readies the simulated device and the read-out window, then builds the footer
// dialog on that window's IrPort1, so every dialog read or write goes to the simulator through the
// window's port.
class FooterDialogTest : public readouttest::StackWindowTest {
protected:
    // The device type is set before start() and the window is created after it; the dialog takes
    // window->IrPort1, so it can only be built once the window exists. The Tollex footer checked
    // below lies in bank 128 from address 3072.
    std::unique_ptr<Tfrm_Kopfdaten> openTollex() {
        dm->Geraet->AktGeraeteTyp = &dm->Geraet->Vkx_Tollex;
        start(QStringLiteral("TOLLEX"), [](legacy_sim::LegacyDevice& d) {
            legacy_sim::loadTollexDevice(d, legacy_sim::Family::TollexGT);
        });
        window = createTollexReadoutWindow(*dm, nullptr, &ui);
        return std::make_unique<Tfrm_Kopfdaten>(window->IrPort1, FooterFamily::QuendaTollex,
                                                QStringLiteral("Tollex"), ui);
    }
    // Same order as openTollex, for a KLV memory of sub type 3; this family's footer lies in bank
    // 255 from 0x6800.
    std::unique_ptr<Tfrm_Kopfdaten> openKlv() {
        dm->Geraet->AktGeraeteTyp = &dm->Geraet->Vkx_KLV;
        start(QStringLiteral("KLV"),
              [](legacy_sim::LegacyDevice& d) { legacy_sim::loadKlvDevice(d, legacy_sim::klvDevice(3)); });
        window = createKlvZimbaReadoutWindow(*dm, KlvZimbaFamily::KLV, nullptr, &ui);
        return std::make_unique<Tfrm_Kopfdaten>(window->IrPort1, FooterFamily::KLV, QStringLiteral("KLV"),
                                                ui);
    }
    // Reads straight from the simulator's EEPROM, not through the port; address + i is cast to 16
    // bits, so a range past 0xFFFF wraps to address 0.
    std::string eeprom(std::uint8_t bank, std::uint16_t address, int count) {
        return pty->withDevice([&](legacy_sim::LegacyDevice& d) {
            std::string s;
            for (int i = 0; i < count; ++i)
                s += static_cast<char>(d.eeprom(bank, static_cast<std::uint16_t>(address + i)));
            return s;
        });
    }
    // Plants bytes directly in the simulated EEPROM to set up a stored footer or a damaged length
    // without a dialog write; addresses wrap at 16 bits as in eeprom().
    void putEeprom(std::uint8_t bank, std::uint16_t address, const std::string& bytes) {
        pty->withDevice([&](legacy_sim::LegacyDevice& d) {
            for (std::size_t i = 0; i < bytes.size(); ++i)
                d.eeprom(bank, static_cast<std::uint16_t>(address + i)) = static_cast<std::uint8_t>(bytes[i]);
            return 0;
        });
    }
    // Counts the logged requests with command 1, the command whose handler the refusal case
    // replaces; comparing counts before and after shows whether the dialog sent a write.
    int writes() {
        return pty->withDevice([](legacy_sim::LegacyDevice& d) {
            int n = 0;
            for (const auto& r : d.requests())
                n += r.command == 1;
            return n;
        });
    }
};

TEST_P(FooterDialogTest, TollexStoresCutLinesAndReadsThemBack) {
    auto dialog = openTollex();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Fußdaten Tollex"));
    dialog->Memo1->setPlainText(QStringLiteral("A\nB"));
    dialog->Button2->click();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Fußtext in das Gerät geschrieben.")});
    // Worked example: both lines end in \r and three more \r follow, 7 bytes of text, so the
    // two-byte length before it reads 0x07 0x00, low byte first.
    EXPECT_EQ(eeprom(128, 3072, 9), std::string("\x07\x00"
                                                "A\rB\r\r\r\r",
                                                9));

    // The memo is overwritten first, so the check below proves Button1 really reloads the text
    // from the device.
    dialog->Memo1->setPlainText(QStringLiteral("old"));
    dialog->Button1->click();
    EXPECT_EQ(dialog->Memo1->toPlainText(), QStringLiteral("A\nB\n\n\n"));
    EXPECT_TRUE(dialog->Button1->isEnabled());
    EXPECT_TRUE(dialog->Button2->isEnabled());

    // A line of 50 characters keeps its first 40; umlauts go in the device's code page.
    dialog->Memo1->setPlainText(QString(50, QLatin1Char('x')) + QStringLiteral("\nü"));
    dialog->Button2->click();
    // 46 = 40 x, \r, one code-page byte for ü and four more \r; stored low byte first as 0x2E
    // 0x00.
    EXPECT_EQ(eeprom(128, 3072, 2), std::string("\x2E\x00", 2));
    EXPECT_EQ(eeprom(128, 3074, 46), std::string(40, 'x') + "\r\x81\r\r\r\r");
    dialog->Button1->click();
    // The cut is kept: only the 40 stored characters come back.
    EXPECT_EQ(dialog->Memo1->toPlainText(), QString(40, QLatin1Char('x')) + QStringLiteral("\nü\n\n\n"));

    // A stored length of 253 reads as no footer.
    putEeprom(128, 3072, std::string("\xFD\x00", 2));
    dialog->Button1->click();
    EXPECT_EQ(dialog->Memo1->toPlainText(), QString());
}

TEST_P(FooterDialogTest, TooLongTextOrRefusedWriteChangesNothingAndSaysSo) {
    auto dialog = openTollex();
    // A known footer is stored first, so the checks below can prove it stays unchanged byte for
    // byte.
    putEeprom(128, 3072,
              std::string("\x04\x00"
                          "F\r\r\r",
                          6));
    // 125 lines of one character: 253 bytes with their ends, one more than the device keeps.
    QString text;
    for (int i = 0; i < 124; ++i)
        text += QStringLiteral("x\n");
    dialog->Memo1->setPlainText(text + QLatin1Char('x'));
    // Taken after the setup, so only requests caused by Button2 are compared.
    const int before = writes();
    dialog->Button2->click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Der Fußtext ist zu lang")))
        << ui.messages[0].toStdString();
    // No write at all: the length check rejects the text before anything is sent.
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(eeprom(128, 3072, 6), std::string("\x04\x00"
                                                "F\r\r\r",
                                                6));

    // The device refuses EEPROM writes: the failure is reported.
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        // Returning std::nullopt leaves command 1 without an answer, so the dialog's EEPROM write
        // fails as a communication error.
        d.setHandler(1, [](legacy_sim::LegacyDevice&, const legacy_sim::Request&) { return std::nullopt; });
        return 0;
    });
    ui.messages.clear();
    dialog->Memo1->setPlainText(QStringLiteral("neu"));
    dialog->Button2->click();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("IR-Kommunikationsfehler!")});
    EXPECT_EQ(eeprom(128, 3072, 6), std::string("\x04\x00"
                                                "F\r\r\r",
                                                6));
    // The write button stays enabled after the failure, so the user can try again.
    EXPECT_TRUE(dialog->Button2->isEnabled());
}

TEST_P(FooterDialogTest, KlvKeepsWholeLinesAndBoundsItsReads) {
    auto dialog = openKlv();
    dialog->Memo1->setPlainText(QString(50, QLatin1Char('y')) + QStringLiteral("\nB"));
    dialog->Button2->click();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Fußtext in das Gerät geschrieben.")});
    // 59 = 50 y, \r\n, B, \r\n and four \r: the KLV ends lines with \r\n, keeps the 50-character
    // line whole and pads with single \r.
    EXPECT_EQ(eeprom(255, 0x6800, 2), std::string("\x3B\x00", 2));
    EXPECT_EQ(eeprom(255, 0x6802, 59), std::string(50, 'y') + "\r\nB\r\n\r\r\r\r");
    dialog->Button1->click();
    EXPECT_EQ(dialog->Memo1->toPlainText(), QString(50, QLatin1Char('y')) + QStringLiteral("\nB\n\n\n\n"));

    // A damaged length is not read byte by byte.
    putEeprom(255, 0x6800, std::string("\x30\x75", 2)); // 30000
    const int before = requests();
    dialog->Button1->click();
    EXPECT_EQ(dialog->Memo1->toPlainText(), QString());
    // Two requests at most, instead of one for each of 30000 bytes.
    EXPECT_LE(requests() - before, 2);
}

// Only the SQLite provider is instantiated for this suite.
INSTANTIATE_TEST_SUITE_P(Providers, FooterDialogTest, ::testing::Values(SchemaSql::ProviderSQLite),
                         dbtest::providerName);

} // namespace

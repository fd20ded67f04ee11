/*
 * Drives a device session: `read` checks the device type and version, then fills the fitting, both
 * images and one table row per editable menu, then the due dates. `write` puts the rows back into
 * the images and sends the images to the same device, then resets it. `m_valid` links the two:
 * only a read that got through every step allows a write.
 */
#include "VortanSetup.h"

#include <R593Decoding.h>
#include <irport.h>
#include <memory_source.h>
#include <uebertragungsfehler.h>

#include <QCoreApplication>

namespace vortan {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("Tfrm_Vortan_Geraetesetup", text);
}

// Bank in the upper 16 bits: bank 1, address 1 gives 0x10001.
std::uint32_t flat(std::uint8_t bank, std::uint32_t address) {
    return (std::uint32_t(bank) << 16) + address;
}

} // namespace

SetupSession::SetupSession(TIrPort& port) : m_port(port) {
    defineSetupTable(VortanSetup);
}

QString SetupSession::textCommError() {
    return tr("IR-Kommunikationsfehler!");
}
QString SetupSession::textNotVortan() {
    return tr("Gerät ist kein Vortan!");
}
QString SetupSession::textTooOld(const std::string& version) {
    return tr("Gerätesoftware ist zu alt!") + QLatin1Char(' ') + QString::fromLatin1(version.c_str());
}
QString SetupSession::textOtherDevice() {
    return tr("Gerät ist nicht das ausgelesene Gerät!");
}

// A transfer error and a non-Vortan answer give different messages; an empty string lets the
// caller go on.
QString SetupSession::checkDevice() {
    bool isVortan = false;
    try {
        isVortan = m_port.Vortan_Typ(true);
    } catch (const EUebertragungsfehler&) {
        return textCommError();
    }
    return isVortan ? QString() : textNotVortan();
}

Outcome SetupSession::read(const std::function<void(int)>& progress) {
    const auto report = [&](int p) {
        if (progress)
            progress(p);
    };
    // Cleared first, so every early return below leaves writing refused.
    m_valid = false;
    if (QString refused = checkDevice(); !refused.isEmpty())
        return {false, refused};
    try {
        PortMemory memory(m_port);
        VortanSetting = settingOf(m_port.LeseByteAusEPROM(kInfoBank, kGasAddress));
        AktSerNr = memory.eeprom(kInfoBank, kSerialAddress, 8);
        versionText = memory.eeprom(kInfoBank, kVersionAddress, 8);
        if (!versionAccepted(versionText))
            return {false, textTooOld(versionText)};
        if (!m_port.Sorik_EINSTELL(5, 0, 0, 0, 0, 0, 0, 0, 0, 0))
            return {false, textCommError()};
        layoutByte = m_port.LeseByteAusEPROM(kInfoBank, kLayoutAddress);
        for (int s = 1; s <= kSensorCount; ++s) {
            const auto at = fittingAddress(s);
            // Positions without a fitting address (2..5) pass 0 as their byte.
            SensorBestueckung[size_t(s)] =
                setupFitting(s, at ? m_port.LeseByteAusEPROM(kInfoBank, *at) : 0, VortanSetting);
        }
        images.first = memory.ram(flat(kConfigRamBank, 1), kImageSize);
        // The second memory starts 16384 bytes above the first, at address 16385 of RAM bank 1.
        if (VortanSetting == TVortanSetting::glPropan)
            images.second = memory.ram(flat(kConfigRamBank, kSecondImageOffset + 1), kImageSize);
        const std::uint32_t nameBase = r593NameTableBase(layoutByte);
        VortanSetup.emptyTable();
        for (int m = 0; m < kMenuCount; ++m) {
            // The permission byte sits at offset 3 of each 600-byte menu entry, e.g. menu 2 at
            // 1203. Only editable menus (3) get a row.
            const auto permission =
                m_port.LeseByteAusEPROM(kConfigSlave, static_cast<std::uint16_t>(m * kMenuSize + 3));
            if (permission == kPermissionEditable) {
                const QString name = r593DecodeName(
                    memory.ram(nameBase + r593::kNameStride * std::uint32_t(m), r593::kNameSize));
                std::int16_t menu3Alarm = 0;
                // Menu 3's first alarm of sensor 9 lies in the info bank, not in the image.
                if (m == 3)
                    menu3Alarm = static_cast<std::int16_t>(
                        m_port.LeseIntegerAusEPROM(kInfoBank, kMenu3Sensor9AlarmAddress));
                VortanSetup.append();
                fillRow(VortanSetup, images, VortanSetting, m, name, menu3Alarm);
                VortanSetup.post();
            }
            // Progress advances for skipped menus too, so the bar still reaches its end.
            report(menuProgress(m));
        }
    } catch (const EUebertragungsfehler&) {
        // No partial rows survive a failed read, and `m_valid` stays false.
        VortanSetup.emptyTable();
        return {false, textCommError()};
    }
    // Dates come last because `updateDueDates` writes into rows that must already exist; a failure
    // here also empties the table.
    Outcome dates = refreshDueDates();
    if (!dates.ok) {
        VortanSetup.emptyTable();
        return dates;
    }
    VortanSetup.first();
    report(100);
    m_valid = true;
    return {true, {}};
}

Outcome SetupSession::refreshDueDates() {
    std::string firstBlock, secondBlock;
    try {
        PortMemory memory(m_port);
        firstBlock = memory.ram(flat(kConfigRamBank, kDateTable), kDateBlockSize);
        if (VortanSetting == TVortanSetting::glPropan)
            secondBlock = memory.ram(flat(kConfigRamBank, kSecondImageOffset + kDateTable), kDateBlockSize);
    } catch (const EUebertragungsfehler&) {
        return {false, textCommError()};
    }
    for (int s = 1; s <= kSensorCount; ++s) {
        const bool gasSensor = s <= 3 || s == 9;
        // With an unknown gas, gas positions 1..3 and 9 are skipped and keep their earlier dates.
        if (VortanSetting == TVortanSetting::glUnknown && gasSensor)
            continue;
        const std::string& block = inSecondImage(VortanSetting, s) ? secondBlock : firstBlock;
        // Slots are 9 bytes apart and 8 long. For s = 1 the calibration is at 0 and the adjustment
        // at 99; for s = 9 they are at 72 and 171, inside the 200-byte block.
        KalibrierDaten[size_t(s)] = slotDate(block.substr(size_t(9 * (s - 1)), 8));
        JustageDaten[size_t(s)] = slotDate(block.substr(size_t(9 * s + 90), 8));
    }
    std::array<bool, 10> listed{};
    for (int s = 1; s <= kSensorCount; ++s)
        listed[size_t(s)] = SensorBestueckung[size_t(s)].listed;
    updateDueDates(VortanSetup, KalibrierDaten, listed, today());
    return {true, {}};
}

Outcome SetupSession::write(bool& resetDone, const std::function<void(int)>& progress) {
    resetDone = false;
    if (!m_valid)
        return {false, tr("Die Einstellungen wurden nicht vollständig gelesen. Bitte erst erneut lesen.")};
    if (QString refused = checkDevice(); !refused.isEmpty())
        return {false, refused};
    const QString writeError = tr("Fehler beim Schreiben!");
    try {
        PortMemory memory(m_port);
        const std::string serial = memory.eeprom(kInfoBank, kSerialAddress, 8);
        const TVortanSetting setting = settingOf(m_port.LeseByteAusEPROM(kInfoBank, kGasAddress));
        // Serial and gas type must match the device that was read. Otherwise its images would
        // overwrite another device's configuration.
        if (serial != AktSerNr || setting != VortanSetting)
            return {false, textOtherDevice()};
        const std::string version = memory.eeprom(kInfoBank, kVersionAddress, 8);
        if (!versionAccepted(version))
            return {false, textTooOld(version)};
        const int remembered = VortanSetup.recNo();
        for (int r = 0; r < VortanSetup.recordCount(); ++r) {
            VortanSetup.moveTo(r);
            const int m = VortanSetup.value(u"Menuepunkt_Nummer").toInt();
            if (m < 0 || m >= kMenuCount)
                continue;
            // Permission is asked again on the device, so a menu no longer editable is left out of
            // the images.
            if (m_port.LeseByteAusEPROM(kConfigSlave, static_cast<std::uint16_t>(m * kMenuSize + 3)) !=
                kPermissionEditable)
                continue;
            // Only a menu-3 row yields this alarm, and it is written to the info bank on its own.
            if (const auto alarm = storeRow(VortanSetup, images, VortanSetting)) {
                if (!m_port.SchreibeIntegerInEPROM(kInfoBank, kMenu3Sensor9AlarmAddress, *alarm)) {
                    VortanSetup.moveTo(remembered);
                    return {false, writeError};
                }
            }
        }
        VortanSetup.moveTo(remembered);
        if (progress)
            m_port.OnProcess = [&](TIrPort&, int p) { progress(p); };
        // Clears the hook on every exit, exceptions included, so the callback, which holds
        // `progress` by reference, never outlives this call.
        struct Unhook {
            TIrPort& port;
            bool active;
            ~Unhook() {
                if (active)
                    port.OnProcess = nullptr;
            }
        } unhook{m_port, bool(progress)};
        m_port.Schreibe_in_RAM(1, kConfigRamBank, images.first);
        if (VortanSetting == TVortanSetting::glPropan)
            m_port.Schreibe_in_RAM(kSecondImageOffset + 1, kConfigRamBank, images.second);
    } catch (const EUebertragungsfehler&) {
        return {false, writeError + QLatin1Char(' ') + textCommError()};
    }
    // The reset comes only after both images went out; if it is not confirmed, the data stays
    // written but `resetDone` remains false.
    if (!m_port.R593_SoftReset())
        return {false,
                tr("Die Einstellungen wurden geschrieben, aber das Gerät hat den Neustart nicht bestätigt.")};
    resetDone = true;
    if (progress)
        progress(100);
    return {true, tr("Die Einstellungen wurden in das Gerät geschrieben.")};
}

} // namespace vortan

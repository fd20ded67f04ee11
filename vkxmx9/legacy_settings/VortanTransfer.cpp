/*
 * Copies each sensor's alarm thresholds, test-gas concentration and tolerance values from the
 * session's set-up table into the device now at the port, after a chain of checks that each abort
 * with a message. Those checks cover the device type, a serial number different from the source,
 * the software version, the gas setting, propane support, sensor fitting and menu structure.
 * sourceSensorName and sensorDeviation build the sensor comparison. A MenuState array carries each
 * menu's comparison result from the comparing pass to the writing pass. The run ends in a soft
 * reset of the target.
 */
#include "VortanTransfer.h"

#include <DataModeScope.h>
#include <R593Decoding.h>
#include <irport.h>
#include <memory_source.h>
#include <uebertragungsfehler.h>

#include <QCoreApplication>

#include <cmath>

namespace vortan {

namespace {

// Looks texts up under the "KonfigurationsTransfer" translation context, so translations must be
// filed under that context.
QString tr(const char* text) {
    return QCoreApplication::translate("KonfigurationsTransfer", text);
}

const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");

// One per target menu: the comparing loop fills it, and the writing loop writes only menus with
// matching set, skipping those with nameDiffers unless the user chose Yes to all.
struct MenuState {
    QString nameDestination;
    QString nameSource;
    std::uint8_t permission = 0;
    bool matching = false;
    bool nameDiffers = false;
};

// The values transferred per sensor, with their widths in the target.
const char* const kTransferred[] = {"Alarmschwelle1",      "Alarmschwelle2",      "Testgaskonzentration",
                                    "Tolerance_Value_min", "Tolerance_Value_max", "Toleranz_ADWert_min",
                                    "Toleranz_ADWert_max"};

} // namespace

QString sourceSensorName(const Fitting& fitting) {
    // A position counts as fitted in the source when it is listed or its button is shown;
    // otherwise the name is empty.
    return fitting.listed || fitting.button == ButtonState::Shown ? fitting.caption : QString();
}

// Equal names alone are not enough: both sides must be listed, unless both names are empty. For
// example, position 3 with source "CH4" listed and an empty target name gives "3)   Ursprung:
// CH4\r  Ziel: ---\r".
QString sensorDeviation(int position, const QString& sourceName, bool sourceListed, const QString& targetName,
                        bool targetListed) {
    // Both fitted: they match when they are the same kind of sensor.
    if (sourceListed && targetListed && sourceName == targetName)
        return {};
    if (sourceName.isEmpty() && targetName.isEmpty())
        return {};
    const QString head = QString::number(position) + QStringLiteral(") ") + QStringLiteral("  ");
    const QString ursprung = tr("Ursprung");
    const QString ziel = tr("Ziel");
    if (sourceName.isEmpty())
        return head + ursprung + QStringLiteral(":   --- ") + CR + QStringLiteral("  ") + ziel +
               QStringLiteral(": ") + targetName + CR;
    if (targetName.isEmpty())
        return head + ursprung + QStringLiteral(":   ") + sourceName + CR + QStringLiteral("  ") + ziel +
               QStringLiteral(": ---") + CR;
    // Reached when both names are present but differ, or are equal while one side is not listed.
    return head + ursprung + QStringLiteral(":   ") + sourceName + CR + QStringLiteral("  ") + ziel +
           QStringLiteral(": ") + targetName + CR;
}

// Every refusal shows its message and returns false; true only after all values are written and
// the reset is confirmed.
bool transferSettings(SetupSession& source, TransferUi& ui, const TransferCaptions& captions) {
    TIrPort& port = source.port();
    MemTable& table = source.VortanSetup;
    const bool propane = source.VortanSetting == TVortanSetting::glPropan;
    ui.info(tr("Lesen und vergleichen"));
    // The destructor clears the information box on every way out, including returns from inside
    // the try and thrown exceptions.
    struct EndOfRun {
        TransferUi& ui;
        ~EndOfRun() { ui.info(QString()); }
    } endOfRun{ui};
    // Checked before any traffic on the port.
    if (!source.imagesValid()) {
        ui.showMessage(tr("Die Einstellungen wurden nicht vollständig gelesen. Bitte erst erneut lesen."));
        return false;
    }
    const QString notTarget =
        tr("Bitte erst Kommunikation mit dem Zielgerät herstellen. Vorgang abgebrochen.");
    // Zero-initialised, so menus the comparing loop never reaches (the table ran out of rows) keep
    // matching false and are not written.
    std::array<MenuState, kMenuCount> menus{};
    // Entered only once every check has passed; it is reset before the soft reset.
    std::optional<DataModeScope> dataMode;
    try {
        bool isVortan = false;
        try {
            isVortan = port.Vortan_Typ(true);
        } catch (const EUebertragungsfehler&) {
            ui.showMessage(SetupSession::textCommError());
            return false;
        }
        if (!isVortan) {
            ui.showMessage(SetupSession::textNotVortan());
            return false;
        }
        PortMemory memory(port);
        // A serial number equal to the source's means the source device itself is in front of the
        // head.
        if (memory.eeprom(kInfoBank, kSerialAddress, 8) == source.AktSerNr) {
            ui.showMessage(notTarget);
            return false;
        }
        const std::string version = memory.eeprom(kInfoBank, kVersionAddress, 8);
        if (!versionAccepted(version)) {
            ui.showMessage(SetupSession::textTooOld(version));
            return false;
        }
        // The values go where the target keeps them: a target of another gas setting keeps its gas sensors'
        // settings elsewhere or in another meaning.
        if (settingOf(port.LeseByteAusEPROM(kInfoBank, kGasAddress)) != source.VortanSetting) {
            ui.showMessage(
                tr("Die Gaseinstellung des Zielgeräts weicht vom Ursprung ab. Vorgang abgebrochen."));
            return false;
        }
        // A guard byte of 128 or more refuses a propane transfer.
        if (propane && port.LeseByteAusEPROM(kInfoBank, kPropaneGuardAddress) >= 128) {
            ui.showMessage(tr("Das Zielgerät unterstützt keine Propan-Konfiguration. Vorgang abgebrochen."));
            return false;
        }
        dataMode.emplace(port);
        dataMode->enter();
        // Gives the device 50 ms in data mode before the first reads.
        ui.waitMs(50);

        // Sensor fitting of the target against the source's buttons.
        QString sensorLines;
        for (int s = 1; s <= kSensorCount; ++s) {
            // A position without a fitting address is judged from byte 0.
            const auto at = fittingAddress(s);
            const Fitting target =
                targetFitting(s, at ? port.LeseByteAusEPROM(kInfoBank, *at) : 0, source.VortanSetting);
            // SensorBestueckung is indexed by the 1-based position s.
            const Fitting& own = source.SensorBestueckung[size_t(s)];
            sensorLines +=
                sensorDeviation(s, sourceSensorName(own), own.listed, target.caption, target.listed);
        }
        // Any sensor deviation aborts; there is no way to go on past it.
        if (!sensorLines.isEmpty()) {
            ui.showMessage(tr("Die Sensorbestückung weist folgende Abweichungen auf:") + CR + sensorLines +
                           CR + CR + captions.cancelButton);
            return false;
        }

        // Menu structure.
        const std::uint32_t nameBase = r593NameTableBase(port.LeseByteAusEPROM(kInfoBank, kLayoutAddress));
        QString structure, names;
        int row = 0;
        const QString ursprung = tr("Ursprung"), ziel = tr("Ziel");
        // Advances the table row only when that row's menu number equals m, so table rows must be
        // in ascending menu order. With rows numbered 0 and 2: m=0 takes row 0, m=1 finds number 2
        // and only reports if the target's menu 1 is editable, and m=2 takes row 1.
        for (int m = 0; m < kMenuCount && row < table.recordCount(); ++m) {
            MenuState& st = menus[size_t(m)];
            table.moveTo(row);
            st.nameSource = table.value(u"Menuepunkt_Name").toString();
            st.nameDestination =
                r593DecodeName(memory.ram(nameBase + r593::kNameStride * std::uint32_t(m), r593::kNameSize));
            // The permission byte is the fourth byte of menu m's block in the configuration slave.
            st.permission =
                port.LeseByteAusEPROM(kConfigSlave, static_cast<std::uint16_t>(m * kMenuSize + 3));
            const int sourceMenu = table.value(u"Menuepunkt_Nummer").toInt();
            if (sourceMenu == m) {
                if (st.permission == kPermissionEditable) {
                    st.matching = true;
                    if (st.nameSource != st.nameDestination) {
                        st.nameDiffers = true;
                        names += QString::number(m) + QStringLiteral(")  ") + ursprung +
                                 QStringLiteral(": ") + st.nameSource + CR + QString(7, QLatin1Char(' ')) +
                                 ziel + QStringLiteral(": ") + st.nameDestination + CRLF;
                    }
                } else {
                    structure += QString::number(m) + QStringLiteral(")  ") + ursprung +
                                 QStringLiteral(":  ") + st.nameSource + CR + QString(7, QLatin1Char(' ')) +
                                 ziel + QStringLiteral(": ") + tr("Nicht editierbar") +
                                 QStringLiteral(" - ") + st.nameDestination + CRLF;
                }
                ++row;
            } else if (st.permission == kPermissionEditable) {
                structure += QString::number(m) + QStringLiteral(")  ") + ursprung + QStringLiteral(":  ") +
                             tr("Nicht editierbar bzw. nicht vorhanden") + CR + QString(7, QLatin1Char(' ')) +
                             ziel + QStringLiteral(": ") + st.nameDestination + CRLF;
            }
            ui.progress(menuProgress(m));
        }
        // Structure deviations are only a warning; the run stops only when the user aborts.
        if (!structure.isEmpty() &&
            !ui.confirmStructure(tr("Die Menüstruktur weist folgende Abweichungen auf:") + CRLF + CR +
                                 structure + CRLF + CR +
                                 tr("Diese Menüpunkte können nicht übertragen werden!")))
            return false;
        bool alsoDiffering = false;
        if (!names.isEmpty()) {
            const auto answer =
                ui.askNames(tr("Die folgenden Menübezeichnungen unterscheiden sich: ") + CRLF + CR + names +
                            CRLF + CR + tr("Sollen die übrigen Konfigurationen übernommen werden?"));
            if (answer == TransferUi::Answer::No)
                return false;
            // Yes writes only the menus whose names match; YesToAll also writes those whose names
            // differ.
            alsoDiffering = answer == TransferUi::Answer::YesToAll;
        }

        ui.info(captions.transferButton + QStringLiteral(":") +
                captions.valueLabels.join(QStringLiteral(", ")) + QStringLiteral("..."));
        ui.progress(0);
        for (int m = 0; m < kMenuCount; ++m) {
            const MenuState& st = menus[size_t(m)];
            if (!st.matching || (st.nameDiffers && !alsoDiffering)) {
                // Progress for menu m and sensor s is (9m+s)*100/207. A skipped menu jumps to the
                // end of its slice; for example, m=2 gives 27*100/207 ≈ 13.
                ui.progress(static_cast<int>(std::lround((9.0 * m + 9) * 100 / 207)));
                continue;
            }
            // The row is searched again because the comparing loop moved the cursor past it.
            int sourceRow = -1;
            for (int r = 0; r < table.recordCount() && sourceRow < 0; ++r)
                if (table.valueAt(r, table.fieldIndex(u"Menuepunkt_Nummer")).toInt() == m)
                    sourceRow = r;
            table.moveTo(sourceRow);
            for (int s = 1; s <= kSensorCount; ++s) {
                // Sensors kept in the second image get their addresses shifted by
                // kSecondImageOffset.
                const int offset = inSecondImage(source.VortanSetting, s) ? kSecondImageOffset : 0;
                for (const char* stem : kTransferred) {
                    const SensorField& f = sensorField(stem);
                    const double value = table.value(column(stem, s)).toDouble();
                    bool ok = true;
                    // For menu 3, sensor 9, the field at offset -24 is not written, and the one at
                    // -28 goes as an integer to a fixed address in the info bank.
                    if (m == 3 && s == 9 && f.offset == -24)
                        continue;
                    if (m == 3 && s == 9 && f.offset == -28) {
                        ok = port.SchreibeIntegerInEPROM(kInfoBank, kMenu3Sensor9AlarmAddress,
                                                         static_cast<int>(std::lround(value)));
                    } else {
                        const auto at = static_cast<std::uint16_t>(offset + fieldAddress(m, s, f));
                        // Single-width fields are written as reals; all others are rounded with
                        // lround, so 2.5 becomes 3.
                        ok = f.width == Width::Single
                                 ? port.SchreibeRealInEPROM(kConfigSlave, at, value)
                                 : port.SchreibeIntegerInEPROM(kConfigSlave, at,
                                                               static_cast<int>(std::lround(value)));
                    }
                    // Stops at the first failed write, leaving the target partly written with
                    // earlier values already in place.
                    if (!ok) {
                        ui.showMessage(tr("Fehler beim Schreiben in das Zielgerät: Menüpunkt %1, Sensor %2. "
                                          "Das Zielgerät wurde nur teilweise beschrieben.")
                                           .arg(m)
                                           .arg(s));
                        return false;
                    }
                }
                ui.progress(static_cast<int>(std::lround((9.0 * m + s) * 100 / 207)));
            }
        }
        // Data mode is left before the reset is requested.
        dataMode.reset();
        ui.progress(100);
        if (!port.R593_SoftReset()) {
            ui.showMessage(
                tr("Die Einstellungen wurden übertragen, aber das Zielgerät hat den Neustart nicht "
                   "bestätigt."));
            return false;
        }
    } catch (const EUebertragungsfehler&) {
        ui.showMessage(SetupSession::textCommError());
        return false;
    }
    ui.info(QCoreApplication::translate("TfrmDatenModul", "Fertig!") + QStringLiteral(" =)"));
    // Keeps "Fertig!" visible for two seconds before EndOfRun clears it.
    ui.waitMs(2000);
    return true;
}

} // namespace vortan

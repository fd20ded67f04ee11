/*
 * Reads the Vortan and Pelkin gas detectors, QV4 loggers and the KLV into the data module's
 * Readout table through the r593 routines. The data comes from the device, from instrument file
 * images or, for the KLV, from USB measurement files. readButtonClick dispatches by m_kind.
 * readVortanPelkin reads inside a DataModeScope, readLoggers reads each listed QV4 on its own port
 * at the high speed when the logger accepts it, and the KLV is read directly. Every device path
 * ends in lese_Vortan_Pelkin_QV4_QP7100NL and then readMemory, which fills an R593Context and runs
 * r593Walk or, for USB files, r593DecodeHeader.
 */
#include "Tfrm_Vortan_Auslesen.h"

#include "DeviceTexts.h"

#include "DataModeScope.h"
#include "memory_source.h"
#include "uebertragungsfehler.h"

#include <IniFile.h>
#include <MemTable.h>
#include <TfrmDatenModul.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

QPointer<Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen> frm_Vortan_Pelkin_QV4_QP7100NL_Auslesen;

namespace {

// The number of tries the port uses while the speed is being changed; the port's previous count is
// restored afterwards.
constexpr int kAttempts = 3;
constexpr int kHighSpeedCode = 230;
// Baud rates in the form the port takes them; kHighSpeedCode is the code sent to the device for
// kHighSpeed, and 0 is the code sent for kLowSpeed.
const std::string kHighSpeed = "218750";
const std::string kLowSpeed = "9600";

struct MenuResults {
    int menu;
    std::vector<const char*> names;
};

// Result names of the gas detectors by menu number (trailing blanks belong to the names). Stored with the
// measurements, each name stays German, as the devices name their results.
const std::vector<MenuResults>& vortanResults() {
    // Items follow this table's order and not the menu numbers, so 9 comes right after 2.
    static const std::vector<MenuResults> table = {
        {1, {"Maximum CH4"}},
        {2, {"Maximum CH4", "Minimum O2", "Maximum CO", "Maximum H2S", "Maximum CO2"}},
        {9, {"Maximum CH4", "Minimum O2", "Maximum CO", "Maximum H2S", "Maximum CO2"}},
        {4, {"Maximum CH4", "Gasalarm"}},
        {7, {"Methanpeak", "Ethanpeak", "Gaskonzentration Methan", "Bewertung"}},
        {14,
         {"Ausgangsdruck   ", "Schließdruck ", "SBV Ansprechdruck", "SBV dichter Abschluss  ",
          "SAV obere Abschaltung ", "SAV dichter Abschluss  ", "SAV untere Abschaltung  "}},
        {15, {"Startwert   ", "Endwert ", "Druckabfall", "Mittelwert  ", "Minimum ", "Maximum "}},
        {16, {"Startwert   ", "Endwert ", "Druckabfall", "Mittelwert  ", "Minimum ", "Maximum "}},
        {17,
         {"Startdruck ", "Enddruck ", "Differenz ist   ", "Mittelwert", "Messwert min", "Messwert max",
          "Prüfungstyp", "Prüfverfahren", "Prüfungsergebnis", "Rohrdimension ", "Beruhigungszeit soll",
          "Beruhigungszeit ist", "Pruefzeit soll", "Pruefzeit ist", "Prüfdruck", "Differenz max",
          "Material"}},
        {18, {"Faktor Staurohr", "Durchmesser Messrohr", "Durchmesser Hauptrohr", "Länge Hauptrohr"}},
        {20, {"Testgas", "Maximum ", "Zeit bis Alarm in sec"}},
        {21, {"Maximum CH4", "Minimum O2", "Maximum CO", "Maximum CO2", "Bewertung", "Maximum H2S"}},
        {22, {"Maximum "}},
    };
    return table;
}

// Indices start at 0: the prefix MP4_Ergebnisfeld with two names gives MP4_Ergebnisfeld0=Maximum
// CH4 and MP4_Ergebnisfeld1=Gasalarm.
QStringList indexed(const QString& prefix, const std::vector<const char*>& names) {
    QStringList items;
    for (std::size_t i = 0; i < names.size(); ++i)
        items << prefix + QString::number(i) + QLatin1Char('=') + QString::fromUtf8(names[i]);
    return items;
}

const std::vector<const char*> kPressureResults = {"Startdruck", "Enddruck", "Druckabfall",
                                                   "Mittelwert", "Minimum",  "Maximum"};

// The ini section of each kind, which the constructor also uses as GeraeteKey in the
// not-this-device text.
QString sectionOf(R593Kind kind) {
    switch (kind) {
    case R593Kind::Vortan:
        return QStringLiteral("VORTAN");
    case R593Kind::Pelkin:
        return QStringLiteral("PELKIN");
    case R593Kind::QV4:
        return QStringLiteral("QV4");
    case R593Kind::KLV:
        return QStringLiteral("KLV");
    }
    // Reached only for a value outside the enum.
    return {};
}

QString publicName(TfrmDatenModul& dm, R593Kind kind) {
    // Dereferences dm.Geraet, so the device list must exist when the window is built.
    const TVkxGeraete& g = *dm.Geraet;
    switch (kind) {
    case R593Kind::Vortan:
        return g.Vkx_Vortan.Name_public();
    case R593Kind::Pelkin:
        return g.Vkx_Pelkin.Name_public();
    case R593Kind::QV4:
        return g.Vkx_QV.Name_public();
    case R593Kind::KLV:
        return g.Vkx_KLV.Name_public();
    }
    return {};
}

std::string trimmedRight(std::string s) {
    // Only trailing blanks are removed: AB 12 with two blanks after it becomes AB 12.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

QStringList r593NameListItems(R593Kind kind) {
    QStringList items;
    switch (kind) {
    case R593Kind::Vortan:
    case R593Kind::Pelkin:
        for (const MenuResults& m : vortanResults()) {
            // For the Pelkin, menu 18 is left out altogether.
            if (kind == R593Kind::Pelkin && m.menu == 18)
                continue;
            std::vector<const char*> names = m.names;
            if (kind == R593Kind::Pelkin && m.menu == 21)
                names.pop_back(); // the Pelkin has no H2S sensor
            items << indexed(QStringLiteral("MP%1_Ergebnisfeld").arg(m.menu), names);
        }
        break;
    case R593Kind::QV4:
        items << indexed(QStringLiteral("MP_Ergebnisfeld"), kPressureResults);
        break;
    case R593Kind::KLV: {
        // The KLV's three menu names come as fixed MP entries ahead of its result names.
        items << QStringLiteral("MP2=Aansluitleidingen") << QStringLiteral("MP4=Binneninstall. G4/G6")
              << QStringLiteral("MP5=Binnen. G10/G16/G25");
        std::vector<const char*> names = kPressureResults;
        // Stored result names: each stays German, as the ones above.
        names.insert(names.end(), {"Beruhigungszeit in Sek.", "Prüfzeit in Sek."});
        items << indexed(QStringLiteral("MP_Ergebnisfeld"), names);
        break;
    }
    }
    return items;
}

Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen::Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen(
    TfrmDatenModul& dm, R593Kind kind, QWidget* parent, ReadoutUi* ui, std::shared_ptr<FtdiBackend> ftdi,
    Origin origin)
    : TReadoutWindow(dm, ReadoutWindowKind::Vortan, sectionOf(kind), ui, parent, origin), m_kind(kind) {
    setObjectName(QStringLiteral("frm_Vortan_Pelkin_QV4_QP7100NL_Auslesen"));
    setWindowTitle(tr("Gerät auslesen"));
    if (ftdi)
        IrPort1.setFtdiBackend(std::move(ftdi));
    GeraeteKey = sectionOf(kind);
    BezeichnungsListe = r593NameList(r593NameListItems(kind));
    QString caption = tr("Lese") + QLatin1Char(' ') + publicName(dm, kind);
    // Program language code 5 gets a translated suffix on the caption.
    if (dm.programLanguage() == 5)
        caption += tr("-");
    Button1->setText(caption);
    Button1->hide();
    Label_Info = new QLabel(Panel1);
    Label_Info->hide();
    // Label_Info shows the current baud rate; switchSpeed updates it on each change.
    static_cast<QHBoxLayout*>(Panel1->layout())->insertWidget(3, Label_Info);
    const IniFile ini(dm.IniDateiFileName);
    // Without the key the data mode is used; readVortanPelkin enters it only when this is true.
    SetDataMode = ini.readBool(GeraeteKey, QStringLiteral("SetDataMode"), true);
    FormCreate();
}

TReadoutWindow::Texts Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen::texts() const {
    return {tr("Messung wurde bereits gespeichert! Möchten Sie die Messung noch einmal speichern?"),
            tr("Alle Messungen im Gerät jetzt löschen?"),
            tr("Alle Messungen werden unwiderruflich gelöscht!"),
            tr("Fehler beim Löschen des Speichers!"),
            tr("Gerät ist kein") + QLatin1Char(' ') + GeraeteKey,
            tr("Auslesen beendet!"),
            tr("IR-Kommunikationsfehler!")};
}

bool Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen::clearDeviceMemory() {
    // The KLV clears with the older devices' reply wait, the devices of this platform with a shorter one.
    constexpr int kClearReplyWaitMs = 50000;
    return m_kind == R593Kind::KLV ? IrPort1.Speicher_loeschen()
                                   : IrPort1.Speicher_loeschen2(kClearReplyWaitMs);
}

void Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen::showServiceControls() {
    Label_Info->show();
}

void Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen::setProgress(int percent) {
    Gauge1->setRange(0, 100);
    // The bar is reset to 0–100 and the value clamped: 130 shows 100, and -5 shows 0.
    Gauge1->setValue(std::clamp(percent, 0, 100));
}

void Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen::GeraetIstKein() {
    const int language = dataModule().programLanguage();
    QString text = tr("Gerät ist kein") + QLatin1Char(' ') + GeraeteKey;
    // Language code 8 gets an extra suffix, and codes outside 1 to 9 return without a message.
    if (language == 8)
        text += QLatin1Char(' ') + tr("-");
    else if (language < 1 || language > 9)
        return;
    ui().showMessage(text);
}

bool Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen::switchSpeed(int code, const std::string& baudrate) {
    // The device is switched first. Only when it agrees is the port closed, set to the new rate
    // and reopened; a refusal leaves the port untouched.
    if (!IrPort1.SetGeraetBaudrate(code))
        return false;
    IrPort1.set_Initialisieren(false);
    IrPort1.set_Baudrate(baudrate);
    IrPort1.set_Initialisieren(true);
    Label_Info->setText(QString::fromStdString(IrPort1.Baudrate()));
    return true;
}

void Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen::reportFailedHeader(int number, const std::exception& e) {
    // For the QV4 the message names the logger and the measurement and says it is skipped; the
    // other kinds show the exception's class and text.
    if (m_kind == R593Kind::QV4) {
        ui().showMessage(tr("Fehler! Messung konnte nicht gelesen werden. Logger, Messungs-Nr: ") +
                         QStringLiteral("\r\n") + QString::fromLatin1(SerNr.c_str()) + QStringLiteral(", ") +
                         QString::number(number) + QStringLiteral("\r\n") + tr("Messung wird übersprungen."));
        return;
    }
    ui().showMessage(QStringLiteral("ERROR: \r\nError class: ") + classNameOf(e) +
                     QStringLiteral("\r\nError message: ") + deviceText(e.what()));
}

void Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen::readButtonClick() {
    runDeviceOperation([&] {
        // Saved on entry so that the Vortan/Pelkin case below can put the value back.
        const bool delAR = DEL_A_R;
        // A KLV USB file skips beginRead and the IR link entirely.
        if (DatenAusDatei_USB && m_kind == R593Kind::KLV) {
            // The rows of several files gather in the list: it is not emptied here.
            readUsbFile();
            return;
        }
        beginRead();
        m_fromFile = false;
        IrPort1.LINKCONNECT(true);
        switch (m_kind) {
        case R593Kind::QV4:
            readLoggers();
            break;
        case R593Kind::Vortan:
        case R593Kind::Pelkin:
            readVortanPelkin();
            // A wrong device type leaves the switch as it was.
            if (readState() == ReadState::None && !closeRequested())
                DEL_A_R = delAR;
            break;
        case R593Kind::KLV:
            // The KLV is read without identification or data mode; the clock is set through
            // askDevice, and a failed exchange there returns before Complete.
            setReadState(ReadState::Incomplete);
            if (!lese_Vortan_Pelkin_QV4_QP7100NL())
                return;
            if (!askDevice([&] { return IrPort1.Datum_Uhrzeit_Setzen(); }).has_value())
                return;
            setReadState(ReadState::Complete);
            IrPort1.LINKCONNECT(false);
            ui().showMessage(texts().readFinished);
            break;
        }
    });
}

void Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen::readVortanPelkin() {
    const auto isKind = askDevice(
        [&] { return m_kind == R593Kind::Vortan ? IrPort1.Vortan_Typ(true) : IrPort1.Pelkin_Typ(true); });
    if (!isKind) {
        closeWhenIdle();
        return;
    }
    if (!*isKind) {
        GeraetIstKein();
        return;
    }
    setReadState(ReadState::Incomplete);
    // The data mode is left and the speed returned to 9600 however the read ends.
    DataModeScope dataMode(IrPort1);
    // Points at this local scope so that readMemory's afterSamples callback can lower the speed;
    // Forget sets it back to null on every exit, so the pointer never outlives the scope.
    m_dataMode = &dataMode;
    struct Forget {
        DataModeScope*& scope;
        ~Forget() { scope = nullptr; }
    } forget{m_dataMode};
    // Only the data mode switch runs with kAttempts tries; the port's own count is back before the
    // memory read.
    const std::uint8_t attempts = IrPort1.max_Versuche();
    IrPort1.set_max_Versuche(kAttempts);
    if (SetDataMode) {
        dataMode.enter();
        // A 50 ms pause after entering the data mode, before the next exchange.
        DelayMS(Host, 50);
    }
    IrPort1.set_max_Versuche(attempts);
    if (!lese_Vortan_Pelkin_QV4_QP7100NL())
        return;
    dataMode.leave();
    setReadState(ReadState::Complete);
    IrPort1.LINKCONNECT(false);
    ui().showMessage(texts().readFinished);
}

void Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen::readLoggers() {
    const auto list = askDevice([&] { return IrPort1.QV4_liste_Geraete(); });
    if (!list) {
        closeWhenIdle();
        return;
    }
    // Empty parts are dropped: a list with two serials and an empty field between them gives two
    // entries, each freed of blanks and quotes before use as a port name.
    const QStringList serials = QString::fromStdString(*list).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // An empty list clears DEL_A_R, shows the message and closes the window.
    if (serials.isEmpty()) {
        DEL_A_R = false;
        ui().showMessage(tr("Kein QV4 gefunden!"));
        closeWhenIdle();
        return;
    }
    setReadState(ReadState::Incomplete);
    bool complete = true;
    for (const QString& serial : serials) {
        IrPort1.set_Port(serial.trimmed().remove(QLatin1Char('"')).toStdString());
        IrPort1.set_Initialisieren(true);
        // Lese38K records whether this logger runs at kHighSpeed; the speed callbacks in
        // readMemory and LoggerScope read it.
        Lese38K = false;
        // However the logger's read ends: back at 9600 baud, port closed.
        struct LoggerScope {
            Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen& w;
            // Runs on every exit of the loop body, exceptions included, and swallows its own
            // errors because it is a destructor.
            ~LoggerScope() {
                if (w.Lese38K) {
                    try {
                        w.switchSpeed(0, kLowSpeed);
                    } catch (const std::exception&) {
                    }
                    w.Lese38K = false;
                }
                try {
                    w.IrPort1.set_Initialisieren(false);
                } catch (const std::exception&) {
                }
            }
        } scope{*this};
        const std::uint8_t attempts = IrPort1.max_Versuche();
        IrPort1.set_max_Versuche(kAttempts);
        // When the logger refuses, Lese38K stays false and the read goes on at the low speed.
        Lese38K = switchSpeed(kHighSpeedCode, kHighSpeed);
        Label_Info->setText(QString::fromStdString(IrPort1.Baudrate()));
        IrPort1.set_max_Versuche(attempts);
        // A logger that is no QV4 or does not tell its version is left out; the others are read.
        m_wrongDevice = false;
        if (!lese_Vortan_Pelkin_QV4_QP7100NL() && !m_wrongDevice)
            complete = false;
    }
    // The remaining loggers have all been read, but one failure means no Complete and no finished
    // message.
    if (!complete)
        return;
    setReadState(ReadState::Complete);
    IrPort1.LINKCONNECT(false);
    ui().showMessage(texts().readFinished);
}

bool Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen::lese_Vortan_Pelkin_QV4_QP7100NL() {
    PortMemory memory(IrPort1);
    const auto answer = askDevice([&] {
        // The QV4 reports its version through a command; the other kinds have it as 8 bytes in the
        // info bank.
        return m_kind == R593Kind::QV4 ? IrPort1.LeseSoftwareversion()
                                       : memory.eeprom(r593::kInfoBank, r593::kVersionAddress, 8);
    });
    if (!answer)
        return false;
    const std::string& version = *answer;
    // rfind from position 0 tests for a prefix, so only versions starting with 570 pass.
    if (m_kind == R593Kind::QV4 && version.rfind("570", 0) != 0) {
        m_wrongDevice = true;
        GeraetIstKein();
        return false;
    }
    const std::uint32_t top = IrPort1.LeseCardinalAusEprom(r593::kInfoBank, r593::kTopAddress);
    const std::uint8_t layout = IrPort1.LeseByteAusEPROM(r593::kInfoBank, r593::kLayoutAddress);
    SerNr = trimmedRight(memory.eeprom(r593::kInfoBank, r593::kSerialAddress, 8));
    if (m_kind == R593Kind::QV4) {
        const std::uint8_t overrun = IrPort1.LeseByteAusEPROM(r593::kInfoBank, r593::kOverrunAddress);
        // 0 and 255 mean no overrun. Any value between them is shown, and both bytes are cleared
        // in the device so that the next read does not warn again.
        if (overrun >= 1 && overrun <= 254) {
            ui().showMessage(tr("Achtung! Es sind Messbereichsüberschreitungen aufgetreten!") +
                             QStringLiteral("\r\n") + tr("Eventuell ist der Sensor beschädigt."));
            IrPort1.SchreibeByteInEPROM(r593::kInfoBank, r593::kOverrunAddress, 0);
            IrPort1.SchreibeByteInEPROM(r593::kInfoBank, r593::kOverrunCompanionAddress, 0);
        }
    }
    // Every device kind goes on into readMemory with the version, top and layout byte read here.
    return readMemory(memory, R593Source::Device, version, top, layout);
}

bool Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen::readMemory(MemorySource& memory, R593Source source,
                                                          const std::string& swVersion, std::uint32_t top,
                                                          std::uint8_t layoutByte) {
    R593Context cx;
    cx.kind = m_kind;
    cx.source = source;
    cx.serNr = SerNr;
    cx.swVersion = swVersion;
    cx.names = &BezeichnungsListe;
    cx.fileRevision = QString::fromStdString(DateiRev);
    // The divisor for the name read's progress: with 26, item 13 shows 50 %; the other kinds use
    // 55.
    const int d = m_kind == R593Kind::KLV ? 26 : 55;
    if (source == R593Source::UsbFile) {
        // USB files carry no names, so menu names MP1 to MPn are taken from BezeichnungsListe.
        for (int i = 1; i <= r593NameCount(m_kind); ++i)
            cx.menuNames << BezeichnungsListe.value(QStringLiteral("MP%1").arg(i));
    } else {
        cx.menuNames = r593ReadNames(memory, m_kind, layoutByte, [&](int i) {
            setProgress(static_cast<int>(std::lround(100.0 * i / d)));
        });
    }
    // Lets Host process events during the walk, so the window keeps responding.
    cx.pump = [this] { Host.processEvents(); };
    // The QV4 end scan stops where the header area begins.
    cx.scanLimit = top >= r593::kHeaderSize ? top - static_cast<std::uint32_t>(r593::kHeaderSize) : 0;
    if (m_kind == R593Kind::QV4) {
        // Both QV4 callbacks act only when Lese38K is set, so a logger left at 9600 stays there.
        cx.afterSamples = [this] {
            if (Lese38K)
                switchSpeed(0, kLowSpeed);
        };
        cx.beforeResults = [this] {
            if (Lese38K)
                switchSpeed(kHighSpeedCode, kHighSpeed);
        };
    } else if (m_kind != R593Kind::KLV) {
        // After the first sample block the gas detectors are read at 9600 baud.
        cx.afterSamples = [this] {
            // m_dataMode is null outside readVortanPelkin, for instance for instrument files, and
            // the callback then does nothing.
            if (m_dataMode)
                m_dataMode->lowerSpeed();
        };
    }
    if (m_kind == R593Kind::QV4)
        Label_Info->setText(QString::fromStdString(IrPort1.Baudrate()));
    if (source == R593Source::UsbFile) {
        // The USB path decodes the one header in DateiHeaderStr; the others walk the memory up to
        // top and hand each failed header to reportFailedHeader.
        r593DecodeHeader(memory, cx, DateiHeaderStr, dataModule().Readout);
    } else {
        r593Walk(memory, cx, top, dataModule().Readout,
                 [this](int n, const std::exception& e) { reportFailedHeader(n, e); });
    }
    if (m_kind == R593Kind::QV4) {
        // The QV4 clock is set before the speed goes back down; clearing Lese38K keeps LoggerScope
        // from switching a second time.
        IrPort1.Datum_Uhrzeit_Setzen();
        if (Lese38K) {
            switchSpeed(0, kLowSpeed);
            Lese38K = false;
        }
    }
    setProgress(100);
    // Reached whenever no exception escapes, since failures of single headers are only reported.
    return true;
}

void Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen::readInstrumentFile(const std::string& eepromImage,
                                                                  const std::string& ramImage,
                                                                  const std::string& softwareVersion) {
    runDeviceOperation([&] {
        beginRead();
        m_fromFile = true;
        ImageMemory image(eepromImage, ramImage);
        // Layout byte and serial come from the image, and top is the end of the RAM image.
        const std::uint8_t layout =
            static_cast<std::uint8_t>(image.eeprom(r593::kInfoBank, r593::kLayoutAddress, 1)[0]);
        SerNr = trimmedRight(image.eeprom(r593::kInfoBank, r593::kSerialAddress, 8));
        readMemory(image, R593Source::InstrumentFile, softwareVersion, image.ramEnd(), layout);
    });
}

void Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen::readUsbFile() {
    m_fromFile = true;
    SerNr = DateiSerNr;
    // A header shorter than kHeaderSize is rejected before be32 reads offsets 74 to 81.
    if (DateiHeaderStr.size() < r593::kHeaderSize) {
        ui().showError(QStringLiteral("EConvertError"), tr("Die Messdatei ist beschädigt."));
        return;
    }
    // The file's pieces placed where its header says: samples from the start address, the result block at
    // stop + 2 (results, two bytes, the postcode, and from version 32 on two bytes and the inspector).
    const auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k)
            v = v << 8 | static_cast<unsigned char>(DateiHeaderStr[at + k]);
        return v;
    };
    const std::uint32_t start = be32(74), stop = be32(78);
    bool isNumber = false;
    // Characters 5 and 6 of the version give the number: 32 there gives 32, while a shorter or
    // non-numeric version gives no inspector.
    const int v = QString::fromStdString(DateiSWVers.size() >= 6 ? DateiSWVers.substr(4, 2) : std::string())
                      .toInt(&isNumber);
    // Cuts or pads to exactly 20 characters: ABC becomes ABC followed by 17 blanks.
    const auto text20 = [](std::string s) {
        s = s.substr(0, 20);
        return s.empty() ? std::string(20, ' ') : s + std::string(20 - s.size(), ' ');
    };
    // A file before version 32 has no inspector: its postcode takes the place of the second text, which
    // the barcode rule of those versions reads.
    const bool inspector = isNumber && v >= 32;
    // The block is the results, 2 zero bytes, 20 characters, 2 zero bytes and another 20
    // characters.
    std::string results = DateiErgStr + std::string(2, '\0') +
                          (inspector ? text20(PostCode) : std::string(20, ' ')) + std::string(2, '\0') +
                          (inspector ? text20(Pruefer) : text20(PostCode));
    try {
        PiecesMemory memory;
        // Samples are placed only when present and when stop lies after start: start 100 and stop
        // 400 take 300 bytes.
        if (!DateiDatenStr.empty() && stop > start)
            memory.place(start, DateiDatenStr.substr(0, stop - start));
        memory.place(stop + 2, results);
        readMemory(memory, R593Source::UsbFile, DateiSWVers, 0, 0);
    } catch (const std::exception& e) {
        // A failure is reported as measurement 1, the file's one header.
        reportFailedHeader(1, e);
    }
}

TReadoutWindow* createVortanReadoutWindow(TfrmDatenModul& dm, R593Kind kind, QWidget* parent, ReadoutUi* ui,
                                          std::shared_ptr<FtdiBackend> ftdi) {
    auto* window = new Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen(dm, kind, parent, ui, std::move(ftdi));
    frm_Vortan_Pelkin_QV4_QP7100NL_Auslesen = window;
    return window;
}

#pragma once
// Helpers of the read-out window tests that drive a simulated device: the port settings of a simulated device,
// the address picker answered with the first address, a device that stops answering RAM reads part-way through
// a read, and sample tables as text lines.
#include "TfrmAuswahlPanel.h"

#include "legacy_device.h"
#include "pty_device.h"

#include <DataGrid.h>
#include <IniFile.h>
#include <MemTable.h>
#include <TFrame_Adressen.h>

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

namespace readouttest {

// Attempts per request in the settings below: a silent device costs two waits.
constexpr int kAttempts = 2;
// Each attempt's wait for the first reply bytes. The simulator shares the machine with the program: on a
// loaded machine its reply can start several hundred milliseconds late, which a device with its own processor
// does not do, so the wait leaves room for that rather than failing a read that a real device would answer.
constexpr int kReplyWaitMs = 1000;

// Names the device's pseudo-terminal as the port of the family's section, with the attempts and wait above.
inline void writePortSection(const QString& iniFile, const QString& section, const legacy_sim::PtyDevice& pty) {
    IniFile ini(iniFile);
    ini.writeString(section, QStringLiteral("Port"), QString::fromStdString(pty.slavePath()));
    ini.writeInteger(section, QStringLiteral("Vers"), kAttempts);
    ini.writeInteger(section, QStringLiteral("ZeitPV"), kReplyWaitMs);
}

// Picks the first address and closes the picker with OK (which writes pending address edits).
inline int pickFirstAddress(QDialog& d) {
    auto& picker = static_cast<TfrmAuswahlPanel&>(d);
    DataGrid* grid = picker.frame()->DBGrid1;
    grid->setCurrentIndex(grid->model()->index(0, 0));
    picker.accept();
    return picker.result();
}

// The device answers `answered` RAM reads (command 20) and then no further one. A request that repeats the one
// before it is the program asking again after a time-out (a reply came late, as under load): it is answered or
// not as that read was, so retries never move the point where the device falls silent.
inline void silenceRamReadsAfter(legacy_sim::LegacyDevice& device, int answered) {
    struct Reads {
        int count = 0;
        std::string last;
    };
    auto reads = std::make_shared<Reads>();
    device.setHandler(20,
                      [reads, answered](legacy_sim::LegacyDevice& dev,
                                        const legacy_sim::Request& r) -> std::optional<std::string> {
                          if (reads->count == 0 || r.payload != reads->last) {
                              ++reads->count;
                              reads->last = r.payload;
                          }
                          if (reads->count > answered)
                              dev.queueFault({legacy_sim::Fault::Silence});
                          std::uint32_t flat =
                              (std::uint32_t(static_cast<unsigned char>(r.payload[2])) << 16) |
                              static_cast<unsigned char>(r.payload[0]) |
                              static_cast<unsigned char>(r.payload[1]) << 8;
                          std::string out;
                          for (int i = 0; i < static_cast<unsigned char>(r.payload[3]); ++i, ++flat)
                              out.push_back(static_cast<char>(dev.ram(static_cast<std::uint8_t>(flat >> 16),
                                                                      static_cast<std::uint16_t>(flat))));
                          return out;
                      });
}

// The same for the device behind a pseudo-terminal.
inline void silenceRamReadsAfter(legacy_sim::PtyDevice& pty, int answered) {
    pty.withDevice([answered](legacy_sim::LegacyDevice& d) {
        silenceRamReadsAfter(d, answered);
        return 0;
    });
}

// "HH:mm:ss|AD<c>|...[|extra]" per row of a sample table; "-" for an empty channel.
inline QStringList sampleLines(const MemTable& t, const QList<int>& channels, const QString& extra = {}) {
    QStringList out;
    for (int r = 0; r < t.recordCount(); ++r) {
        QStringList parts{
            t.valueAt(r, t.fieldIndex(u"DatumZeit")).toDateTime().toString(QStringLiteral("HH:mm:ss"))};
        for (int c : channels) {
            const QVariant v = t.valueAt(r, t.fieldIndex(QStringLiteral("AD%1").arg(c)));
            parts << (v.isValid() ? QString::number(v.toDouble()) : QStringLiteral("-"));
        }
        if (!extra.isEmpty())
            parts << t.valueAt(r, t.fieldIndex(extra)).toString();
        out << parts.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace readouttest

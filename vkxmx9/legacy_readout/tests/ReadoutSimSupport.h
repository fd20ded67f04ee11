#pragma once
// Helpers of the read-out tests around the simulated devices: a device that falls silent, and sample tables
// as text lines.
#include "pty_device.h"

#include <MemTable.h>

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

namespace readouttest {

// The device stops answering RAM reads after `answered` of them.
inline void silenceRamReadsAfter(legacy_sim::PtyDevice& pty, int answered) {
    pty.withDevice([answered](legacy_sim::LegacyDevice& d) {
        auto reads = std::make_shared<int>(0);
        d.setHandler(20,
                     [reads, answered](legacy_sim::LegacyDevice& dev,
                                       const legacy_sim::Request& r) -> std::optional<std::string> {
                         if (++*reads > answered)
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

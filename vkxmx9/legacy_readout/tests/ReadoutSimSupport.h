#pragma once
// Helpers of the read-out window tests that drive a simulated device: the address picker answered with the
// first address, and a device that stops answering RAM reads part-way through a read.
#include "TfrmAuswahlPanel.h"

#include "legacy_device.h"

#include <DataGrid.h>
#include <TFrame_Adressen.h>

#include <memory>

namespace readouttest {

// Picks the first address and closes the picker with OK (which writes pending address edits).
inline int pickFirstAddress(QDialog& d) {
    auto& picker = static_cast<TfrmAuswahlPanel&>(d);
    DataGrid* grid = picker.frame()->DBGrid1;
    grid->setCurrentIndex(grid->model()->index(0, 0));
    picker.accept();
    return picker.result();
}

// The device answers `answered` RAM reads (command 20) and then no further one.
inline void silenceRamReadsAfter(legacy_sim::LegacyDevice& device, int answered) {
    auto reads = std::make_shared<int>(0);
    device.setHandler(20,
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
}

} // namespace readouttest

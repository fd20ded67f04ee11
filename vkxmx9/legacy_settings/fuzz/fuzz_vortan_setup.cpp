// libFuzzer target over what the Vortan set-up takes from a device: the two configuration images (menu
// permission bytes, header bytes, every sensor field, NaN and infinite singles included) into the table and
// back, the calibration-date slots and the information-text area.
#include "VortanImage.h"
#include "VortanInfoText.h"

#include <MemTable.h>

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    vortan::Images images;
    images.first.replace(0, std::min<std::size_t>(input.size(), vortan::kImageSize),
                         input.substr(0, vortan::kImageSize));
    if (input.size() > std::size_t(vortan::kImageSize))
        images.second.replace(0, std::min<std::size_t>(input.size() - vortan::kImageSize, vortan::kImageSize),
                              input.substr(vortan::kImageSize, vortan::kImageSize));
    const auto setting = vortan::settingOf(size > 0 ? data[0] % 4 : 0);
    MemTable table;
    vortan::defineSetupTable(table);
    for (int m = 0; m < vortan::kMenuCount; ++m) {
        if (vortan::Images::byteAt(images.first, m * vortan::kMenuSize + 3) != vortan::kPermissionEditable)
            continue;
        table.append();
        vortan::fillRow(table, images, setting, m, QStringLiteral("x"), static_cast<std::int16_t>(m));
        table.post();
        (void)vortan::storeRow(table, images, setting);
    }
    std::array<QDate, 10> dates;
    for (int s = 1; s <= 9; ++s)
        dates[std::size_t(s)] =
            vortan::slotDate(input.substr(std::min<std::size_t>(input.size(), std::size_t(9 * s)), 8));
    std::array<bool, 10> listed;
    listed.fill(true);
    vortan::updateDueDates(table, dates, listed, QDate(2026, 1, 1));
    (void)vortan::decodeInfoText(input.substr(0, vortan::kInfoTextSize));
    return 0;
}

#pragma once
// Memories of the later Tollex, Quenda and Mirva devices (header stack of the R593 platform with menu-point
// names, barcodes and service dates) and of their earlier generations, written byte by byte from the memory
// descriptions; plus the instrument-file images and USB-drive files the device's memory makes.
#include "families.h"

#include <cstdint>
#include <string>
#include <vector>

namespace legacy_sim {

// A measurement of the header stack with what these families add to the common one.
struct StackMeasurement {
    R593Measurement m;
    std::string barcode1, barcode2; // up to 20 characters each, blank-padded in the result block
    std::uint8_t serviceDay = 0, serviceMonth = 0, serviceYear = 0;
    bool noSamples = false; // start address = stop address
};

// The layout byte at EEPROM 255:4042 and the names in 27-byte records (24 name bytes, zero-padded) from the
// flat RAM address `base` on; names[0] belongs to menu point 1.
void placeStackNames(LegacyDevice& device, std::uint8_t layout, std::uint32_t base,
                     const std::vector<std::string>& names);
// Headers downwards from `top`, samples from `dataStart` on, at stop + 2 the results (big-endian singles),
// two unused bytes and both barcodes; the slot after the last header marked free; `top` at EEPROM 255:4034.
void placeStack(LegacyDevice& device, std::uint32_t top, std::uint32_t dataStart,
                const std::vector<StackMeasurement>& measurements);

// An instrument file's images of a device: the EEPROM of slave 255 (0..0xFFFF) with the name table copied in
// at its addresses, and the RAM from flat 0x40000 up to `top`.
struct InstrumentImages {
    std::string eeprom, ram;
};
InstrumentImages instrumentImages(LegacyDevice& device, std::uint32_t top, std::uint32_t nameBase,
                                  int nameEntries);

// The parts of the USB-drive file the device writes for header k (1, 2, ...) of its stack.
struct UsbFileParts {
    std::string header, samples, results, barcode;
};
UsbFileParts usbFileParts(LegacyDevice& device, std::uint32_t top, int k);

// Identification fields plus the memories the read-out tests use.
inline constexpr std::uint32_t kTollexNameBase = 0x101D, kQuendaNameBase = 0x801D, kMirvaNameBase = 0x101D;
void loadTollexDevice(LegacyDevice& device, Family family);
void loadQuendaDevice(LegacyDevice& device, Family family);
void loadMirvaDevice(LegacyDevice& device, Family family);
std::vector<StackMeasurement> tollexStackMeasurements();
// Earlier generation: Tollex and Mirva chains with IEEE single samples (menu points 1 and 3), the Quenda's
// 60-byte headers (menus 5, 3 without samples, 7).
std::vector<Gen1Measurement> gen1SingleMeasurements();
std::vector<SorikMeasurement> quenda1Measurements();
std::vector<StackMeasurement> quendaStackMeasurements();
std::vector<StackMeasurement> mirvaStackMeasurements();

} // namespace legacy_sim

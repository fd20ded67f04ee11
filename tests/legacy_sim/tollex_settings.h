#pragma once
// The settings memories of the simulated Tollex devices, written from the memory descriptions: the menus of
// both generations, the head lines of the protocol print, the Belgian edition's settings and the programmed
// measurements. What the program writes stays in the device's memories, so tests read it back.
#include "stack_memories.h"

namespace legacy_sim {

// The read-out memories of loadTollexDevice plus the settings memories of the family's generation.
void loadTollexSettingsDevice(LegacyDevice& device, Family family);

// Generation 2: slots released for editing with names and presets, and their 40-byte records.
inline constexpr int kTollex2PresetSlot = 3;    // permission 3: names and presets
inline constexpr int kTollex2NamesSlot = 11;    // permission 1: names only
inline constexpr int kTollex2SettlingSlot = 22; // permission 3, settling time FF FF
std::string tollex2Record(int slot);

} // namespace legacy_sim

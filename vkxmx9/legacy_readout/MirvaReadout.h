#pragma once
// Read-out of the Mirva instruments without widgets: the first generation's menu-point names and header chain
// (120-byte headers with eight results and two barcodes), the second generation's header stack with its
// clamped samples and square-root channel.
#include "HeaderStackReadout.h"
#include "SorikReadout.h"

#include <array>

const NameList& mirvaResultNames();

// The first generation: menu-point names 1..15 (index 0 = menu 1) and the chain into Messungen.
using MirvaMenuNames = std::array<QString, 15>;
MirvaMenuNames readMirva1MenuNames(MemorySource& memory, const Fortschritt& progress);
void readMirva1Chain(MemorySource& memory, const std::string& serialNo, const QString& softwareVersion,
                     int ramOffset, const MirvaMenuNames& names, ReadoutTables& tables,
                     const Fortschritt& progress);

StackReadout mirvaStack();

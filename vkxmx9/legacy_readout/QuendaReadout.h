#pragma once
// Read-out of the Quenda gas testers without widgets: the chain of the first generation (60-byte headers,
// IEEE single samples, six results with the menu-5 order of newer versions) and the header stack of the
// second generation.
#include "HeaderStackReadout.h"
#include "SorikReadout.h"

// Test programs 1..15 of the first generation with their result names; the others empty.
TQuendaStatusTable quendaProgramTable();
// Result names of the second generation ("MP<menu>_Ergebnisfeld<k>").
const NameList& quendaResultNames();

// The first generation's chain from RAM bank 0, address 0x2000 + ramOffset, into Messungen. Menu 5 of a
// version whose two characters after the first point read as a number above 18 carries its results 1..4 in
// the order 4, 1, 2, 3.
void readQuenda1Chain(MemorySource& memory, const std::string& serialNo, const QString& softwareVersion,
                      int ramOffset, ReadoutTables& tables, const Fortschritt& progress);

// The second generation's differences from the common header-stack walk; the rate hooks stay for the caller.
StackReadout quendaStack();

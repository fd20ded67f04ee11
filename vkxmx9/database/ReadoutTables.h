#pragma once

#include "MemTable.h"

// The in-memory tables of a read-out: the sample tables Messdaten0..Messdaten4 and the measurement headers
// Messungen. Their fields are fixed here; the data module owns the table objects.

// DatumZeit (date-time), AD0..AD15 and MARKER0..MARKER15 (float): the 33 fields of every sample table.
QList<FieldDef> sampleTableFields();

// Header fields of Messungen in their order. The names equal the Data columns wherever both exist, so a header
// row copies into a Data row by equal names. Float fields carry the display format "0.00".
QList<FieldDef> messungenFields();

// Defines the table's fields when it has none yet and opens it; a table that already has fields is left as it
// is. Used for Messungen (with messungenFields()) and the sample tables (with sampleTableFields()).
void makeMemoryTable(MemTable& table, const QList<FieldDef>& fields);

#pragma once
// What the read-out fuzz targets share: the memory tables the decoders fill, and the rule that a decoding of
// hostile memory ends in rows or in one of the decoders' own refusals.
#include "SorikReadout.h"

#include <ReadoutTables.h>
#include <memory_source.h>
#include <uebertragungsfehler.h>

namespace readoutfuzz {

// The read-out tables, made once for every input of a run.
inline ReadoutTables& tables() {
    static ReadoutTables t;
    static const bool made = (t.MakeMemoryTables(), true);
    (void)made;
    return t;
}

// Runs a decoding: a damaged chain, an address outside the memory and a number text that is none end it;
// anything else escapes to the fuzzer as a finding.
template <class Decode> void endsInRowsOrRefusal(Decode&& decode) {
    try {
        decode();
    } catch (const EDamagedChain&) {
    } catch (const EMemoryRange&) {
    } catch (const EConvertError&) {
    }
}

} // namespace readoutfuzz

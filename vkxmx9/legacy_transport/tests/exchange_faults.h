/*
 * Lists fault scenarios for one exchange with the simulated device, so every transport path is
 * held to the same outcome. Each case names the faults to inject, the versuche limit, whether the
 * exchange must succeed, how many attempts it must take and, on failure, the text it must end
 * with.
 */
#pragma once
// The faults of one exchange and what each must end in, the same on every road.
#include "legacy_device.h"

#include <cstdint>
#include <string>
#include <vector>

struct ExchangeFaultCase {
    const char* name;
    std::vector<legacy_sim::Fault> faults;
    // The "no attempts still tries once" case shows a limit of 0 still yields one attempt.
    std::uint8_t versuche;
    bool succeeds;
    std::size_t attempts;
    std::string finalText; // shown with StopOnError when the exchange fails
};

inline std::vector<ExchangeFaultCase> exchangeFaultCases() {
    using legacy_sim::Fault;
    // Faults appear to apply one per attempt in order: one BadChecksum with versuche 3 fails the
    // first attempt and the second succeeds, giving 2 attempts; Silence then BadChecksum with
    // versuche 2 fails twice and shows only the second attempt's text.
    return {
        {"checksum then success", {{Fault::BadChecksum}}, 3, true, 2, ""},
        {"trailing bytes do not spoil the reply", {{Fault::TrailingJunk}}, 3, true, 1, ""},
        {"silence", {{Fault::Silence}}, 1, false, 1, "PC Time out\r\n"},
        {"no attempts still tries once", {{Fault::Silence}}, 0, false, 1, "PC Time out\r\n"},
        {"short head", {{Fault::ShortHead}}, 1, false, 1, "PC Time out\r\n"},
        {"short body",
         {{Fault::ShortBody}},
         1,
         false,
         1,
         "Pc Time out.\r\nnicht alle Zeichen angekommen\r\n"},
        {"length below head size", {{Fault::BadLength}}, 1, false, 1, "PC Fehler in Checksumme\r\n"},
        {"device error frame",
         {{Fault::ErrorFrame, 0x02, 0x02}},
         1,
         false,
         1,
         "µC Time out\r\nµC unbekanntes Kommando\r\n"},
        {"error frame without bits",
         {{Fault::ErrorFrame}},
         1,
         false,
         1,
         "unbekannter Übertragungsfehler\r\n"},
        {"only the last attempt's text",
         {{Fault::Silence}, {Fault::BadChecksum}},
         2,
         false,
         2,
         "PC Fehler in Checksumme\r\n"},
    };
}

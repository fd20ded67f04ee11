#pragma once
// Helpers shared by the typed operations of TIrPort.
#include "irport.h"

#include <optional>

namespace irport_detail {

// A reply that holds fewer bytes than the request asked for.
inline constexpr const char* kKurzeAntwort = "Übertragungsfehler: Antwort zu kurz";

// Sets the reply wait and (optionally) the attempt count for its lifetime and restores both afterwards, also
// when an exchange raises.
class TimingScope {
public:
    TimingScope(TIrPort& port, int waitMs, std::optional<std::uint8_t> versuche = std::nullopt)
        : port_(port), wait_(port.max_Zeit_Pro_Versuch()), versuche_(port.max_Versuche()) {
        port.set_max_Zeit_Pro_Versuch(waitMs);
        if (versuche)
            port.set_max_Versuche(*versuche);
    }
    ~TimingScope() {
        port_.set_max_Zeit_Pro_Versuch(wait_);
        port_.set_max_Versuche(versuche_);
    }
    TimingScope(const TimingScope&) = delete;
    TimingScope& operator=(const TimingScope&) = delete;

private:
    TIrPort& port_;
    int wait_;
    std::uint8_t versuche_;
};

// True when f ran without a transfer error.
template <class F> bool succeeds(F&& f) {
    try {
        f();
        return true;
    } catch (const EUebertragungsfehler&) {
        return false;
    }
}

} // namespace irport_detail

#pragma once
// The stability rule of the live AD value check: once a second the raw value of a channel is compared with
// the previous one; it must stay strictly inside [minWert, maxWert] and change by no more than the admissible
// steps for `minTime` consecutive seconds, and in the second after that it counts as stable.

namespace vortan {

struct AdCheckLimits {
    int minWert = 100;
    int maxWert = 20000;
    int abweichung1 = -15; // lower (negative) bound of the change from one second to the next
    int abweichung2 = 15;  // upper bound
    int minTime = 4;       // consecutive stable seconds needed
};

enum class AdCheckState {
    Unstable,   // the change lay outside the admissible steps: counting starts again
    Counting,   // inside range and steps; counter() seconds are still needed
    OutOfRange, // the value lay on or outside the bounds: counting starts again
    Stable,     // the value has been stable long enough
};

class AdCheck {
public:
    explicit AdCheck(AdCheckLimits limits) : m_limits(limits), m_counter(limits.minTime) {}

    // The verdict on one second's value given the previous second's.
    AdCheckState step(int previous, int current);
    int counter() const { return m_counter; }
    const AdCheckLimits& limits() const { return m_limits; }

private:
    AdCheckLimits m_limits;
    int m_counter;
};

// The scope position (0..100 inside the range) of a raw value.
int adScopePosition(int value, int minWert, int maxWert);

} // namespace vortan

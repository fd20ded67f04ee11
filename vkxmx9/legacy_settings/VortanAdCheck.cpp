/*
 * Holds the per-second stability step of AdCheck and the mapping of a raw value onto the 0..100
 * scope.
 */
#include "VortanAdCheck.h"

#include <cmath>

namespace vortan {

AdCheckState AdCheck::step(int previous, int current) {
    if (current <= m_limits.minWert || current >= m_limits.maxWert) {
        m_counter = m_limits.minTime;
        return AdCheckState::OutOfRange;
    }
    const int d = current - previous;
    if (d < m_limits.abweichung1 || d > m_limits.abweichung2) {
        m_counter = m_limits.minTime;
        return AdCheckState::Unstable;
    }
    // With minTime 4, four in-window seconds count down 3, 2, 1, 0, and the fifth returns Stable.
    if (m_counter > 0) {
        --m_counter;
        return AdCheckState::Counting;
    }
    return AdCheckState::Stable;
}

int adScopePosition(int value, int minWert, int maxWert) {
    if (maxWert == minWert)
        return 0;
    // Example: 10050 in 100..20000 gives 50. Values outside the range are not clamped.
    return static_cast<int>(std::lround(double(value - minWert) / double(maxWert - minWert) * 100.0));
}

} // namespace vortan

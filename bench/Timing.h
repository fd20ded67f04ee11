// Wall-clock timing for the benchmarks: a piece of work in seconds, and the median of the rounds' figures.
#pragma once

#include <QList>

#include <algorithm>
#include <chrono>
#include <functional>

inline double seconds(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

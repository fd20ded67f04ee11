// Exceptions never cross the C interface: every exported function runs its body through guard().
#pragma once

#include <utility>

namespace linklib {

template <typename Result, typename Body> Result guard(Result on_exception, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return on_exception;
    }
}

} // namespace linklib

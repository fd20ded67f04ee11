#pragma once

#include <exception>
#include <functional>
#include <string>

namespace dvxtest {

// The message of the Error that the action throws; "other error: " and the message for any other exception,
// "no error" when it throws nothing.
template <class Error> std::string errorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other error: ") + e.what();
    }
    return "no error";
}

} // namespace dvxtest

#pragma once
// Exceptions of the older-device transport.
#include <stdexcept>
#include <string>

// A transfer to an older device failed; the message is the text the user sees.
class EUebertragungsfehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A setting text (speed, data bits, adapter number) is not a valid number.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file the transport writes (the frame log) could not be opened or written.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

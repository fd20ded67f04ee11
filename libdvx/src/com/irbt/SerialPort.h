#pragma once

#include <boost/system/error_code.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

// Serial-port helpers shared by the serial channels.
namespace dvx::com::irbt::serialport {

// "COMn" names the n-th serial port (/dev/ttyS(n-1)); any other name is a device path used as given.
std::string devicePath(const std::string& portName);

// Opens a terminal device exclusively and non-blocking, in raw binary mode (no echo, no line editing,
// no character translation or stripping, no software flow control). Speed, character size, parity,
// stop bits and hardware flow control stay as the system has them. Returns the descriptor or -1.
int open(const std::string& portName, boost::system::error_code& ec);

// Writes every byte (continuing short writes, waiting while the port's buffer is full).
void writeAll(int fd, const std::uint8_t* data, std::size_t length, boost::system::error_code& ec);

} // namespace dvx::com::irbt::serialport

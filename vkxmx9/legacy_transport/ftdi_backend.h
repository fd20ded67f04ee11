#pragma once
// The few FTDI adapter operations the transport needs, with the adapter driver's status codes (0 = success,
// 1..17 the named failures). The program uses the libftdi1 implementation; tests plug in a fake device.
#include <cstdint>
#include <memory>
#include <string>

using FtdiHandle = std::uintptr_t; // 0: no device

namespace ftdi_status {
inline constexpr int kOk = 0;
inline constexpr int kInvalidHandle = 1;
inline constexpr int kDeviceNotFound = 2;
inline constexpr int kDeviceNotOpened = 3;
inline constexpr int kIoError = 4;
inline constexpr int kOtherError = 17;
// "FT_INVALID_HANDLE" … "FT_OTHER_ERROR" for 1..17, empty otherwise.
std::string name(int status);
} // namespace ftdi_status

// The FTDI adapter descriptions the transport accepts.
namespace ftdi_adapter {
inline constexpr const char* kIrAdapter10 = "VALMOR IR ADAPTER 1.0";
inline constexpr const char* kIrAdapter11 = "VALMOR IR ADAPTER 1.1";
inline constexpr const char* kAbgleichPrefix = "VALMOR ABGLEICH";
inline constexpr const char* kTolbekAdapter11 = "TOLBEK IR ADAPTER 1.1";
inline constexpr const char* kUsbConverter = "VALMOR USB CONVERTER 1.0";
} // namespace ftdi_adapter

class FtdiBackend {
public:
    virtual ~FtdiBackend() = default;
    virtual int deviceCount(std::uint32_t& count) = 0;
    // Description (at most 63 characters) or serial number (at most 15) of the device at an index.
    virtual int description(std::uint32_t index, std::string& text) = 0;
    virtual int serialNumber(std::uint32_t index, std::string& text) = 0;
    virtual int open(const std::string& name, bool bySerialNumber, FtdiHandle& handle) = 0;
    virtual int close(FtdiHandle handle) = 0;
    virtual int setBaudRate(FtdiHandle handle, std::uint32_t baud) = 0;
    // 8 data bits, one stop bit, no parity is all the transport asks for.
    virtual int setDataCharacteristics8N1(FtdiHandle handle) = 0;
    virtual int setFlowControlNone(FtdiHandle handle) = 0;
    virtual int setDtr(FtdiHandle handle, bool on) = 0;
    virtual int setRts(FtdiHandle handle, bool on) = 0;
    virtual int setTimeouts(FtdiHandle handle, std::uint32_t readMs, std::uint32_t writeMs) = 0;
    virtual int setLatencyTimer(FtdiHandle handle, std::uint8_t ms) = 0;
    virtual int purgeTransmit(FtdiHandle handle) = 0;
    virtual int purgeReceive(FtdiHandle handle) = 0;
    virtual int write(FtdiHandle handle, const std::string& bytes, std::uint32_t& written) = 0;
    // Number of received bytes waiting; a failure means the device is gone.
    virtual int queueStatus(FtdiHandle handle, std::uint32_t& queued) = 0;
    // Reads up to `count` waiting bytes without blocking.
    virtual int read(FtdiHandle handle, std::uint32_t count, std::string& bytes) = 0;
};

// The real adapters through libftdi1.
std::unique_ptr<FtdiBackend> makeLibFtdiBackend();

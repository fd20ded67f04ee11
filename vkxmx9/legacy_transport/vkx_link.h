#pragma once
// The program's object for one connection to a link adapter: listing, connecting, the infrared channel,
// speed and buzzer.
#include "transport_host.h"

#include <link.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TVKX_LINK {
public:
    using TOnErrorEvent = std::function<void(TVKX_LINK& sender, int error)>;
    static constexpr int kListCapacity = 101;
    static constexpr int kReadSize = 256;
    static constexpr int kReadTimeoutMs = 200;

    explicit TVKX_LINK(TransportHost& host = TransportHost::standard());
    ~TVKX_LINK();
    TVKX_LINK(const TVKX_LINK&) = delete;
    TVKX_LINK& operator=(const TVKX_LINK&) = delete;

    // Number of adapters that can be opened now (0 on failure); their identities via GetLinkID.
    int GetAvailableDevices();
    std::uint64_t GetLinkID(int number) const;
    bool Connect(std::uint64_t linkId);
    void Disconnect();
    bool connected() const { return handle_ != nullptr; }

    // Bytes written or a negative result code.
    int Write_IR(const std::string& data);
    // Bytes read (empty on 0 or a negative result, which lands in bytesRead). `timeoutMs` is the first wait.
    std::string Read_IR(int& bytesRead, int timeoutMs = kReadTimeoutMs);
    // Discards what waits on the infrared receive side; returns the number of bytes discarded.
    std::size_t Clear_BufferIR();
    // Raise std::runtime_error on a library failure; true without a connection.
    bool SetBaudrate(link_ir_baudrate_t baudrate);
    bool SetBuzzer(link_buzzer_mode_t mode);

    std::uint32_t DLLVersion() const { return dllVersion_; }
    std::uint32_t LINK_FWVersion() const { return fwVersion_; }
    std::uint32_t LINK_HWType() const { return hwType_; }
    // Firmware errors seen by reads, as "date time" + code; present while connected.
    const std::vector<std::string>* ErrorList() const { return errorList_.get(); }
    TOnErrorEvent OnError;

private:
    static void LinkErrorCallback(void* context, std::int32_t error);

    TransportHost& host_;
    link_handle_t* handle_ = nullptr;
    std::array<link_proc_id_t, kListCapacity> ids_{};
    std::uint32_t dllVersion_ = 0;
    std::uint32_t fwVersion_ = 0;
    std::uint32_t hwType_ = 0;
    std::unique_ptr<std::vector<std::string>> errorList_;
};

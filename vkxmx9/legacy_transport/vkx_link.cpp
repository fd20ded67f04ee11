/*
 * Wraps one link adapter connection over the C library's link_* calls. GetAvailableDevices fills
 * ids_ with adapter identities, GetLinkID joins an entry's two 32-bit halves, and Connect splits
 * that value again to open a handle. Connect also reads the firmware and hardware information and
 * starts a fresh firmware error list. Write_IR, Read_IR and Clear_BufferIR work through that
 * handle, and Disconnect closes it and drops the list; the destructor disconnects. Library errors
 * reach OnError and the host's diagnostic log through a static callback.
 */
#include "vkx_link.h"

#include <ctime>
#include <stdexcept>

namespace {

// "dd.mm.yyyy hh:mm:ss" local time.
std::string nowText() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &tm);
    return text;
}

} // namespace

TVKX_LINK::TVKX_LINK(TransportHost& host) : host_(host) {
    dllVersion_ = static_cast<std::uint32_t>(link_get_version());
}

TVKX_LINK::~TVKX_LINK() {
    Disconnect();
}

// context is the this that GetAvailableDevices and Connect pass to the library along with this
// callback.
void TVKX_LINK::LinkErrorCallback(void* context, std::int32_t error) {
    auto* self = static_cast<TVKX_LINK*>(context);
    if (self->OnError)
        self->OnError(*self, error);
    if (self->host_.diagnosticsOn())
        self->host_.diagnostic("CallBackError");
}

int TVKX_LINK::GetAvailableDevices() {
    // Cleared first so that entries beyond the new count read as 0 through GetLinkID.
    ids_.fill(link_proc_id_t{0, 0});
    std::int32_t count = 0;
    if (link_get_available_devices(this, &TVKX_LINK::LinkErrorCallback, ids_.data(), kListCapacity, &count) ==
        0)
        return 0;
    return count;
}

std::uint64_t TVKX_LINK::GetLinkID(int number) const {
    // Out-of-range numbers give 0, as unfilled entries do.
    if (number < 0 || number >= kListCapacity)
        return 0;
    // Example: high 0x1, low 0x2 give 0x100000002; Connect passes the low half first, then the
    // high half.
    return (static_cast<std::uint64_t>(ids_[number].high) << 32) | ids_[number].low;
}

bool TVKX_LINK::Connect(std::uint64_t linkId) {
    // Connecting again closes the old handle first.
    if (handle_)
        Disconnect();
    handle_ = link_connect(this, &TVKX_LINK::LinkErrorCallback, static_cast<std::uint32_t>(linkId),
                           static_cast<std::uint32_t>(linkId >> 32));
    if (!handle_) {
        // All three versions are zeroed on failure, including the DLL version read in the
        // constructor.
        dllVersion_ = fwVersion_ = hwType_ = 0;
        return false;
    }
    errorList_ = std::make_unique<std::vector<std::string>>();
    dllVersion_ = static_cast<std::uint32_t>(link_get_version());
    fwVersion_ = static_cast<std::uint32_t>(link_get_info(handle_, LINK_INFO_FW_VERSION));
    hwType_ = static_cast<std::uint32_t>(link_get_info(handle_, LINK_INFO_HW_TYPE));
    return true;
}

void TVKX_LINK::Disconnect() {
    if (!handle_)
        return;
    link_disconnect(handle_);
    handle_ = nullptr;
    errorList_.reset();
}

int TVKX_LINK::Write_IR(const std::string& data) {
    return link_write_ir(handle_, data.data(), static_cast<std::int32_t>(data.size()));
}

std::string TVKX_LINK::Read_IR(int& bytesRead, int timeoutMs) {
    char buffer[kReadSize];
    bytesRead = link_read_ir(handle_, buffer, kReadSize, timeoutMs);
    std::string data;
    // The min keeps the copy within the buffer even if the library reports more.
    if (bytesRead > 0)
        data.assign(buffer, static_cast<std::size_t>(std::min(bytesRead, kReadSize)));
    std::uint32_t code = 0;
    // Recorded only while connected, when the query succeeds and the code is non-zero; the entry
    // is the time text followed directly by the code's digits.
    if (handle_ && link_get_fw_error(handle_, &code) != 0 && code != 0 && errorList_)
        errorList_->push_back(nowText() + std::to_string(code));
    return data;
}

std::size_t TVKX_LINK::Clear_BufferIR() {
    // The library takes only whole 64-byte packets; a short first wait keeps an empty channel cheap.
    constexpr int kMaxReads = 256;
    char buffer[64];
    std::size_t discarded = 0;
    // At most 256 reads of 64 bytes (16384 bytes), so a channel that keeps delivering cannot hold
    // the loop forever.
    for (int i = 0; i < kMaxReads && handle_; ++i) {
        const int n = link_read_ir(handle_, buffer, sizeof buffer, 1);
        if (n <= 0)
            break;
        discarded += static_cast<std::size_t>(n);
    }
    return discarded;
}

bool TVKX_LINK::SetBaudrate(link_ir_baudrate_t baudrate) {
    // Without a handle there is nothing to set, so the call reports success.
    if (!handle_)
        return true;
    if (link_init_ir(handle_, baudrate) == 0)
        throw std::runtime_error("Set Baudrate Faild!");
    return true;
}

bool TVKX_LINK::SetBuzzer(link_buzzer_mode_t mode) {
    if (!handle_)
        return true;
    if (link_set_buzzer(handle_, mode) == 0)
        throw std::runtime_error("Set buzzer Faild!");
    return true;
}

/*
 * Builds and parses the payloads of the device's vendor function. Each request is one frame to an
 * address, and its payload begins with a sub-command byte. Answers are length-checked before any
 * big-endian field is read. Static overloads reach any address through a transmitter. Member
 * overloads use the layer's own address and, once a request succeeds, call
 * `connectionNotifySuccess`. The constructor starts a thread that polls the device's info, flips
 * the connected flag and calls the connect or disconnect callback on each change. `interrupt`
 * stops that thread and joins it.
 */
#include "ModbusAppLayer.h"

#include "Log.h"
#include "MsgpackHelper.h"

#include <bit>
#include <cstring>

namespace dvx::com::modbus {

namespace {

// First payload byte of each request. Except for the read-by-position answer, fields in the
// answers start at index 1 or later, after a leading byte.
enum Subcommand : std::uint8_t {
    subFileWrite = 1,
    subFileRead = 2,
    subAdcRead = 3,
    subMeasRead = 4,
    subCmpWrite = 5,
    subCmpRead = 6,
    subSrnWrite = 7,
    subAddressWrite = 8,
    subInfo = 9,
    subInit = 10,
    subInitAlt = 11,
    subBaud = 12,
    subGainOffsetWrite = 13,
    subGainOffsetRead = 14,
    subReset = 15,
    subFileDelete = 19,
    subChannelInfo = 20,
    subStartMeas = 21,
    subStartMeasPhase = 22,
    subStopMeas = 23,
    subReadMeasPosition = 24,
};

// Items of CMP READ and CMP WRITE.
constexpr std::uint32_t itemMkfs = 2;
constexpr std::uint32_t itemSenseState = 6;
constexpr std::uint32_t itemPowerInfo = 8;

// Info answer layout: [1] address, [2..9] CPU number, [10..13] device, [14..17] serial number,
// [18..21] version, [22..23] extra, 24 bytes in all. The gain/offset answer carries the offset at
// [5..8] and the gain at [9..12], 13 bytes in all.
constexpr std::size_t infoAnswerSize = 24;
constexpr std::size_t gainOffsetAnswerSize = 13;
constexpr std::uint8_t msgpackTrue = 0xC3;

void putBig(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// No bounds check of its own; callers run `requireLength` first. For example, bytes 01 2C read
// with 2 bytes give 300.
std::uint64_t getBig(const std::vector<std::uint8_t>& in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | in[at + i];
    }
    return value;
}

void putFloat(std::vector<std::uint8_t>& out, float value) {
    // Sends the float's IEEE bit pattern big-endian, so 1.0f goes out as 3F 80 00 00.
    putBig(out, std::bit_cast<std::uint32_t>(value), 4);
}

float getFloat(const std::vector<std::uint8_t>& in, std::size_t at) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(getBig(in, at, 4)));
}

void requireLength(const std::vector<std::uint8_t>& payload, std::size_t minimum) {
    if (payload.size() < minimum) {
        // Thrown as a `modbus_frame_error`, so it is caught wherever `modbus_error` is caught.
        throw modbus_frame_error("answer too short");
    }
}

std::shared_ptr<ModbusFrame> request(unsigned char address, std::vector<std::uint8_t> payload) {
    auto frame = std::make_shared<ModbusFrame>(address, ModbusFrame::functionDvx);
    *frame->getPayload() = std::move(payload);
    return frame;
}

} // namespace

ModbusAppLayer::ModbusAppLayer(boost::shared_ptr<DeviceComCallback> callback, ModbusTransmitter* transmitter,
                               unsigned char address)
    : address(address), transmitter(transmitter), callback(std::move(callback)) {
    // Started last in the constructor, after every member the thread uses has been set.
    connectionThread = boost::thread(&ModbusAppLayer::connection, this);
}

ModbusAppLayer::~ModbusAppLayer() {
    // The owner interrupts first; a connection thread left running would poll through a freed object.
    if (connectionThread.joinable() && connectionThread.get_id() != boost::this_thread::get_id()) {
        interrupt();
    }
    connectionThread.detach();
}

void ModbusAppLayer::interrupt() {
    // Takes effect at the thread's next interruption point, at the latest in its sleep. Joining
    // from the thread itself throws `boost::thread_resource_error`, which DeviceCom catches.
    connectionThread.interrupt();
    if (connectionThread.joinable()) {
        connectionThread.join();
    }
}

void ModbusAppLayer::connectionNotifySuccess() {
    // Notifies while holding `successMutex`, so the notice is ordered with any waiter that checks
    // and waits under the same mutex.
    boost::lock_guard<boost::mutex> lock(successMutex);
    successCond.notify_all();
}

std::shared_ptr<ModbusFrame> ModbusAppLayer::exchange(std::vector<std::uint8_t> payload) {
    return transmitter->transceive(request(address, std::move(payload)));
}

// ---- requests without an application layer ----

ModbusAppLayer::modbus_info_t ModbusAppLayer::readInfo(ModbusTransmitter* transmitter,
                                                       unsigned char address) {
    // The static form never notifies success. Because the polling thread uses it, polling alone
    // never wakes waiters.
    DVX_LOG(logDEBUG1) << "[ modbus ] [ addr " << static_cast<unsigned>(address) << " ] [ read info ]";
    const auto answer = transmitter->transceive(request(address, {subInfo}));
    const auto& p = answer->payloadBytes();
    requireLength(p, infoAnswerSize);
    modbus_info_t info;
    info.address = p[1];
    info.cpunumber = getBig(p, 2, 8);
    info.device = static_cast<std::uint32_t>(getBig(p, 10, 4));
    info.serialnumber = static_cast<std::uint32_t>(getBig(p, 14, 4));
    info.version = static_cast<std::uint32_t>(getBig(p, 18, 4));
    info.extra = static_cast<std::uint16_t>(getBig(p, 22, 2));
    return info;
}

void ModbusAppLayer::writeInit(ModbusTransmitter* transmitter, unsigned char address,
                               unsigned long long cpunumber) {
    DVX_LOG(logDEBUG1) << "[ modbus ] [ write init alternate ]";
    // The CPU number goes out as 8 bytes big-endian after the sub-command.
    std::vector<std::uint8_t> payload{subInitAlt};
    putBig(payload, cpunumber, 8);
    transmitter->transceive(request(address, std::move(payload)));
}

void ModbusAppLayer::writeAddress(ModbusTransmitter* transmitter, unsigned char address,
                                  unsigned long long cpunumber, unsigned char newAddress) {
    DVX_LOG(logDEBUG1) << "[ modbus ] [ write address ]";
    std::vector<std::uint8_t> payload{subAddressWrite};
    putBig(payload, cpunumber, 8);
    payload.push_back(newAddress);
    transmitter->transceive(request(address, std::move(payload)));
}

void ModbusAppLayer::writeBaudBroadcast(ModbusTransmitter* transmitter, unsigned int rateCode) {
    DVX_LOG(logDEBUG1) << "[ modbus ] [ write baud ]";
    // Sent to address 0 without waiting for an answer. Three zero bytes come first, then only the
    // low byte of the rate code, so 0x105 is sent as 05.
    transmitter->broadcast(request(0, {subBaud, 0, 0, 0, static_cast<std::uint8_t>(rateCode & 0xFF)}));
}

void ModbusAppLayer::resetBroadcast(ModbusTransmitter* transmitter) {
    transmitter->broadcast(request(0, {subReset}));
}

// ---- requests to the own address ----

ModbusAppLayer::modbus_info_t ModbusAppLayer::readInfo() {
    auto info = readInfo(transmitter, address);
    connectionNotifySuccess();
    return info;
}

void ModbusAppLayer::writeInit(unsigned long long cpunumber) {
    writeInit(transmitter, address, cpunumber);
    connectionNotifySuccess();
}

void ModbusAppLayer::writeAddress(unsigned long long cpunumber, unsigned char newAddress) {
    writeAddress(transmitter, address, cpunumber, newAddress);
    connectionNotifySuccess();
}

void ModbusAppLayer::writeInit() {
    DVX_LOG(logDEBUG1) << "[ modbus ] [ write init ]";
    exchange({subInit});
    connectionNotifySuccess();
}

void ModbusAppLayer::writeSerialnumber(unsigned int serialnumber) {
    DVX_LOG(logDEBUG1) << "[ modbus ] [ write serialnumber ]";
    std::vector<std::uint8_t> payload{subSrnWrite};
    putBig(payload, serialnumber, 4);
    exchange(std::move(payload));
    connectionNotifySuccess();
}

void ModbusAppLayer::readFile(modbus_dvx_file_t file, std::vector<std::uint8_t>* output) {
    // An output that already holds bytes continues a read under way; the device keeps the position.
    std::uint8_t fromStart = output->empty() ? 1 : 0;
    std::size_t total = 0;
    unsigned emptyChunks = 0;
    for (;;) {
        const auto answer = exchange({subFileRead, fromStart, file});
        fromStart = 0;
        const auto& p = answer->payloadBytes();
        // Answer layout: [1] nonzero on the last chunk, [2] the file number echoed back, [3] the
        // chunk length n, then exactly n data bytes.
        requireLength(p, 3);
        if (p[2] != file) {
            throw modbus_error("wrong file type");
        }
        requireLength(p, 4);
        const std::size_t n = p[3];
        if (n + 4 != p.size()) {
            throw modbus_error("invalid data size");
        }
        // Counts only this call's bytes, not any bytes already in the output.
        total += n;
        if (total > maxFileSize) {
            throw modbus_error("file too large");
        }
        output->insert(output->end(), p.begin() + 4, p.end());
        if (p[1] != 0) {
            break;
        }
        // Counts empty chunks in a row that are not the last. Any data resets the count, so a
        // device answering empty forever stops after `maxEmptyChunks` + 1 such chunks.
        emptyChunks = n == 0 ? emptyChunks + 1 : 0;
        if (emptyChunks > maxEmptyChunks) {
            throw modbus_error("file read makes no progress");
        }
    }
    connectionNotifySuccess();
}

void ModbusAppLayer::writeFile(modbus_dvx_file_t file, const std::vector<std::uint8_t>* data) {
    constexpr std::uint8_t first = 1;
    constexpr std::uint8_t last = 2;
    // An empty file is sent as a single request with both the first flag and the last flag set,
    // and length 0.
    if (data->empty()) {
        exchange({subFileWrite, first | last, file, 0});
    } else {
        // The data is split by rounding up. For data of 2.5 chunk sizes, three requests go out
        // with flags 1, 0 and 2. A single chunk gets flags 3.
        const std::size_t chunks = (data->size() + fileChunkSize - 1) / fileChunkSize;
        for (std::size_t i = 0; i < chunks; ++i) {
            const std::size_t begin = i * fileChunkSize;
            const std::size_t length = std::min(fileChunkSize, data->size() - begin);
            std::uint8_t flags = 0;
            if (i == 0) {
                flags |= first;
            }
            if (i + 1 == chunks) {
                flags |= last;
            }
            // The chunk length travels in one byte after the file number.
            std::vector<std::uint8_t> payload{subFileWrite, flags, file, static_cast<std::uint8_t>(length)};
            payload.insert(payload.end(), data->begin() + static_cast<long>(begin),
                           data->begin() + static_cast<long>(begin + length));
            exchange(std::move(payload));
        }
    }
    connectionNotifySuccess();
}

void ModbusAppLayer::removeFile(modbus_dvx_file_t file) {
    exchange({subFileDelete, file});
    connectionNotifySuccess();
}

void ModbusAppLayer::readAdc(std::vector<std::uint8_t>* output, unsigned char channel) {
    const auto answer = exchange({subAdcRead, channel});
    const auto& p = answer->payloadBytes();
    requireLength(p, 2);
    // The first two answer bytes are dropped and the rest is appended as is.
    output->insert(output->end(), p.begin() + 2, p.end());
    connectionNotifySuccess();
}

void ModbusAppLayer::readMeas(std::vector<std::uint8_t>* output, unsigned char channel) {
    const auto answer = exchange({subMeasRead, channel});
    const auto& p = answer->payloadBytes();
    requireLength(p, 2);
    output->insert(output->end(), p.begin() + 2, p.end());
    connectionNotifySuccess();
}

// Returns the whole answer with its header, so callers skip or check the leading bytes themselves.
std::vector<std::uint8_t> ModbusAppLayer::cmpRead(std::uint32_t item, std::size_t minimum) {
    std::vector<std::uint8_t> payload{subCmpRead};
    putBig(payload, item, 4);
    auto answer = exchange(std::move(payload));
    std::vector<std::uint8_t> p = std::move(*answer->getPayload());
    requireLength(p, minimum);
    return p;
}

void ModbusAppLayer::cmpWrite(std::uint32_t item, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> payload{subCmpWrite};
    putBig(payload, item, 4);
    // One length byte, then the data. No success notice is sent here; each caller sends its own.
    payload.push_back(static_cast<std::uint8_t>(data.size()));
    payload.insert(payload.end(), data.begin(), data.end());
    exchange(std::move(payload));
}

// Answer [1] data length n, [2…] exactly n data bytes.
static void appendCounted(const std::vector<std::uint8_t>& p, std::vector<std::uint8_t>* output) {
    requireLength(p, 2);
    // For example, an answer of 5 bytes must have [1] equal to 3.
    if (static_cast<std::size_t>(p[1]) + 2 != p.size()) {
        throw modbus_error("invalid data size");
    }
    output->insert(output->end(), p.begin() + 2, p.end());
}

void ModbusAppLayer::readPowerInfo(std::vector<std::uint8_t>* output) {
    appendCounted(cmpRead(itemPowerInfo, 2), output);
    connectionNotifySuccess();
}

void ModbusAppLayer::readChannelInfo(unsigned int channel, std::vector<std::uint8_t>* output) {
    std::vector<std::uint8_t> payload{subChannelInfo};
    putBig(payload, channel, 4);
    const auto answer = exchange(std::move(payload));
    appendCounted(answer->payloadBytes(), output);
    connectionNotifySuccess();
}

void ModbusAppLayer::readSenseState(std::vector<std::uint8_t>* output) {
    // Unlike power info, the length byte is not checked; everything after the first two bytes is
    // kept.
    const auto p = cmpRead(itemSenseState, 2);
    output->insert(output->end(), p.begin() + 2, p.end());
    connectionNotifySuccess();
}

void ModbusAppLayer::writeSenseState(const std::vector<std::uint8_t>* data) {
    cmpWrite(itemSenseState, *data);
    connectionNotifySuccess();
}

void ModbusAppLayer::readOffsetGain(unsigned int channel, float& offset, float& gain) {
    std::vector<std::uint8_t> payload{subGainOffsetRead};
    putBig(payload, channel, 4);
    const auto answer = exchange(std::move(payload));
    const auto& p = answer->payloadBytes();
    requireLength(p, gainOffsetAnswerSize);
    offset = getFloat(p, 5);
    gain = getFloat(p, 9);
    connectionNotifySuccess();
}

void ModbusAppLayer::writeOffsetGain(unsigned int channel, float offset, float gain) {
    std::vector<std::uint8_t> payload{subGainOffsetWrite};
    putBig(payload, channel, 4);
    putFloat(payload, offset);
    putFloat(payload, gain);
    exchange(std::move(payload));
    connectionNotifySuccess();
}

void ModbusAppLayer::writeMkfs() {
    cmpWrite(itemMkfs, {1});
    connectionNotifySuccess();
}

bool ModbusAppLayer::readMkfs() {
    // Byte [2] must be exactly MessagePack true; any other byte reads as not formatted.
    const bool formatted = cmpRead(itemMkfs, 3)[2] == msgpackTrue;
    connectionNotifySuccess();
    return formatted;
}

void ModbusAppLayer::startMeas(unsigned int argument) {
    std::vector<std::uint8_t> payload{subStartMeas};
    putBig(payload, argument, 4);
    exchange(std::move(payload));
    connectionNotifySuccess();
}

void ModbusAppLayer::startMeasPhase(const std::vector<std::uint8_t>* data) {
    // The phase data's length goes in one byte right after the sub-command.
    std::vector<std::uint8_t> payload{subStartMeasPhase, static_cast<std::uint8_t>(data->size())};
    payload.insert(payload.end(), data->begin(), data->end());
    exchange(std::move(payload));
    connectionNotifySuccess();
}

void ModbusAppLayer::stopMeas() {
    exchange({subStopMeas});
    connectionNotifySuccess();
}

unsigned int ModbusAppLayer::readMeas(unsigned int position, std::vector<std::uint8_t>* output) {
    std::vector<std::uint8_t> payload{subReadMeasPosition};
    putBig(payload, position, 4);
    const auto answer = exchange(std::move(payload));
    // The whole payload is one MessagePack value; there is no echoed sub-command in front.
    const auto handle = MsgpackHelper::open(&answer->payloadBytes());
    const msgpack::object& value = handle.get();
    unsigned int result = 0;
    // Bin data is appended, and the return value is the next position, so reading 32 bytes at
    // position 100 returns 132. An integer answer is returned as is. A value above 32 bits makes
    // `as` throw a type error.
    if (value.type == msgpack::type::BIN) {
        output->insert(output->end(), value.via.bin.ptr, value.via.bin.ptr + value.via.bin.size);
        result = position + value.via.bin.size;
    } else if (value.type == msgpack::type::POSITIVE_INTEGER) {
        result = value.as<std::uint32_t>();
    } else {
        throw modbus_error("wrong answer for read measuring");
    }
    connectionNotifySuccess();
    return result;
}

void ModbusAppLayer::reset() {
    exchange({subReset});
    connectionNotifySuccess();
}

// ---- connection thread ----

void ModbusAppLayer::connection() {
    // Checked once per round. An interruption during the sleep ends the loop by throwing
    // `boost::thread_interrupted`, which ends the thread.
    while (!boost::this_thread::interruption_requested()) {
        bool answered = false;
        modbus_info_t info;
        try {
            // `boost::thread_interrupted` is not a `std::exception`, so an interruption raised
            // during the poll passes through both catches.
            info = readInfo(transmitter, address);
            answered = true;
        } catch (const modbus_error&) {
        } catch (const std::exception& e) {
            // Anything else from a poll counts as a failed poll: it must not end the program.
            DVX_LOG(logERROR) << "[ modbus ] [ addr " << static_cast<unsigned>(address)
                              << " ] [ poll failed ] (" << e.what() << ")";
        }
        try {
            // Calls back only on a change of state, storing the flag before the callback runs. A
            // callback that throws is logged, and polling goes on.
            if (answered && !connected.load()) {
                connected.store(true);
                callback->onDeviceConnect(info.cpunumber);
            } else if (!answered && connected.load()) {
                connected.store(false);
                callback->onDeviceDisconnect();
            }
        } catch (const std::exception& e) {
            DVX_LOG(logERROR) << "[ modbus ] [ addr " << static_cast<unsigned>(address)
                              << " ] [ callback failed ] (" << e.what() << ")";
        }
        // Uses the connected or disconnected interval according to the state just stored.
        boost::this_thread::sleep_for(
            boost::chrono::milliseconds(connected.load() ? pollConnectedMs : pollDisconnectedMs));
    }
}

} // namespace dvx::com::modbus

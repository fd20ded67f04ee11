/*
 * Implements the virtual file kinds. A read turns into application-layer requests and returns a
 * new vector owned by the caller, holding either device bytes or MessagePack made here. A write
 * decodes the first MessagePack value of the caller's bytes and sends the matching request. Small
 * helpers check that values are in range: unsigned 32-bit numbers, numbers of either sign, and
 * channel maps. `putBigEndian` writes the big-endian length fields of the MessagePack headers
 * built here and in DeviceCom. Apart from the channel selection, no node keeps device data between
 * calls.
 */
#include "FsEntry.h"

#include "Log.h"
#include "ModbusError.h"
#include "MsgpackHelper.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>

namespace dvx::com::modbus {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Single-byte MessagePack values for nil, false and true, written directly as whole answers.
constexpr std::uint8_t msgpackNil = 0xC0;
constexpr std::uint8_t msgpackFalse = 0xC2;
constexpr std::uint8_t msgpackTrue = 0xC3;

// The first MessagePack value of the written bytes; bytes behind it are ignored.
msgpack::object_handle unpack(const Bytes* data) {
    // Null input is reported as too few bytes. That is a `msgpack::unpack_error`, so
    // `fileOperation` logs it and reports a data error.
    if (data == nullptr) {
        throw msgpack::insufficient_bytes("insufficient bytes");
    }
    return MsgpackHelper::open(data);
}

// A positive integer that fits in 32 bits; anything else is a type error.
std::uint32_t asU32(const msgpack::object& value) {
    // Negative integers, floats and values above 4294967295 are all refused, so a write of -1 or
    // 5000000000 fails with a type error.
    if (value.type != msgpack::type::POSITIVE_INTEGER ||
        value.via.u64 > std::numeric_limits<std::uint32_t>::max()) {
        throw msgpack::type_error();
    }
    return static_cast<std::uint32_t>(value.via.u64);
}

// A float or an integer of either sign, as a 32-bit float.
float asNumber(const msgpack::object& value) {
    switch (value.type) {
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
        // msgpack-c keeps both float widths in `f64`. Integers above 2^24 lose precision as a
        // float, so 16777217 becomes 16777216.
        return static_cast<float>(value.via.f64);
    case msgpack::type::POSITIVE_INTEGER:
        return static_cast<float>(value.via.u64);
    case msgpack::type::NEGATIVE_INTEGER:
        return static_cast<float>(value.via.i64);
    default:
        throw msgpack::type_error();
    }
}

// A map of channel number to number; a channel given twice keeps the last value.
std::map<std::uint32_t, float> channelMap(const msgpack::object& value) {
    if (value.type != msgpack::type::MAP) {
        throw msgpack::type_error();
    }
    std::map<std::uint32_t, float> channels;
    // `std::map` sorts the keys, so callers see the channels in ascending order whatever the order
    // in the input.
    for (std::uint32_t i = 0; i < value.via.map.size; ++i) {
        const msgpack::object_kv& kv = value.via.map.ptr[i];
        channels[asU32(kv.key)] = asNumber(kv.val);
    }
    return channels;
}

// The `unique_ptr` frees the vector if `fill` throws; only on success is ownership released to the
// caller.
Bytes* produce(const std::function<void(Bytes*)>& fill) {
    auto out = std::make_unique<Bytes>();
    fill(out.get());
    return out.release();
}

} // namespace

// Only the low `bytes` bytes are written, so value 300 with 2 bytes gives 0x01 0x2C, and with 1
// byte gives just 0x2C.
void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// ---- flash files ----

std::vector<std::uint8_t>* FsFlashFile::read(const AppLayerRef& app) {
    // Starts empty, so `readFile` asks the device to start from the file's beginning.
    Bytes content;
    try {
        app->readFile(number, &content);
    } catch (const modbus_code_error&) {
        // A file the device refuses reads as nil, as a missing file does on other devices.
        return new Bytes{msgpackNil};
    }
    auto* out = new Bytes;
    out->reserve(content.size() + 5);
    const auto size = static_cast<std::uint32_t>(content.size());
    // Bin8, bin16 or bin32 by size; 300 bytes give C5 01 2C followed by the data. The reserve of 5
    // extra bytes covers the largest header.
    if (size < 0x100) {
        out->push_back(0xC4);
        putBigEndian(*out, size, 1);
    } else if (size < 0x10000) {
        out->push_back(0xC5);
        putBigEndian(*out, size, 2);
    } else {
        out->push_back(0xC6);
        putBigEndian(*out, size, 4);
    }
    out->insert(out->end(), content.begin(), content.end());
    return out;
}

void FsFlashFile::write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) {
    const auto handle = unpack(data);
    const msgpack::object& value = handle.get();
    Bytes content;
    // Str is taken as raw bytes as well, so text can be written without wrapping it as bin.
    if (value.type == msgpack::type::BIN) {
        content.assign(value.via.bin.ptr, value.via.bin.ptr + value.via.bin.size);
    } else if (value.type == msgpack::type::STR) {
        content.assign(value.via.str.ptr, value.via.str.ptr + value.via.str.size);
    } else {
        throw msgpack::type_error();
    }
    app->writeFile(number, &content);
}

void FsFlashFile::remove(const AppLayerRef& app) {
    app->removeFile(number);
}

// ---- sensor values and state ----

std::vector<std::uint8_t>* FsSenseValueFile::read(const AppLayerRef& app) {
    return produce([&](Bytes* out) {
        if (type == SENSE_ADC) {
            // Both kinds ask for channel 0 and return the device's bytes unchanged.
            app->readAdc(out, 0);
        } else {
            app->readMeas(out, static_cast<unsigned char>(0));
        }
    });
}

std::vector<std::uint8_t>* FsSenseStateFile::read(const AppLayerRef& app) {
    return produce([&](Bytes* out) { app->readSenseState(out); });
}

void FsSenseStateFile::write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) {
    const Bytes none;
    // Null data is sent as an empty item, with length byte 0.
    app->writeSenseState(data != nullptr ? data : &none);
}

std::vector<std::uint8_t>* FsPowerInfoFile::read(const AppLayerRef& app) {
    return produce([&](Bytes* out) { app->readPowerInfo(out); });
}

// ---- zero adjustment ----

float FsSenseZeroFile::readMeasValue(const AppLayerRef& app, unsigned int channel) {
    Bytes answer;
    // Reads all measured values and picks one channel from the map. A missing channel makes `at`
    // throw `std::out_of_range`.
    app->readMeas(&answer, static_cast<unsigned char>(0));
    const auto handle = MsgpackHelper::open(&answer);
    return channelMap(handle.get()).at(channel);
}

void FsSenseZeroFile::writeOffset(const AppLayerRef& app, unsigned int channel, float target) {
    float offset = 0.0f;
    float gain = 1.0f;
    app->readOffsetGain(channel, offset, gain);
    // Both reads happen before the gain is checked, so a refused channel still costs two bus
    // requests.
    const float measured = readMeasValue(app, channel);
    // A gain of 0 or a value that is not a number would put an unusable calibration into the device.
    if (gain == 0.0f || !std::isfinite(gain)) {
        throw zero_adjust_error("gain of channel " + std::to_string(channel) + " is not usable");
    }
    // The offset moves by the measured error divided by the gain, and the gain is kept. With
    // offset 2, gain 0.5, measured 10.4 and target 10.0: 2 - 0.4 / 0.5 = 1.2.
    const float adjusted = static_cast<float>(offset - (static_cast<double>(measured) - target) / gain);
    if (!std::isfinite(adjusted)) {
        throw zero_adjust_error("offset of channel " + std::to_string(channel) + " would not be finite");
    }
    app->writeOffsetGain(channel, adjusted, gain);
}

void FsSenseZeroFile::write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) {
    const auto handle = unpack(data);
    // Channels are adjusted one by one in ascending order. If one fails, the exception stops the
    // loop and the earlier channels keep their new offsets.
    for (const auto& [channel, target] : channelMap(handle.get())) {
        writeOffset(app, channel, target);
    }
}

// ---- channel information ----

std::vector<std::uint8_t>* FsChannelInfoFile::read(const AppLayerRef& app) {
    // Uses the selection as it is at this moment; another caller may change it between a write and
    // this read.
    return produce([&](Bytes* out) { app->readChannelInfo(channel.load(), out); });
}

void FsChannelInfoFile::write(const AppLayerRef&, const std::vector<std::uint8_t>* data) {
    const auto handle = unpack(data);
    // Only stores the number; no request goes to the device until the next read.
    channel.store(asU32(handle.get()));
}

// ---- control ----

void FsMeasCtrlFile::write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) {
    const auto handle = unpack(data);
    const msgpack::object& value = handle.get();
    // Any other value, including negatives and floats, is only logged. The write still counts as
    // done, so the command reports success.
    if (value.type == msgpack::type::NIL) {
        app->stopMeas();
    } else if (value.type == msgpack::type::POSITIVE_INTEGER &&
               value.via.u64 <= std::numeric_limits<std::uint32_t>::max()) {
        app->startMeas(static_cast<std::uint32_t>(value.via.u64));
    } else {
        DVX_LOG(logDEBUG1) << "[ modbus ] [ meas ctrl value ignored ]";
    }
}

std::vector<std::uint8_t>* FsSerialnumberFile::read(const AppLayerRef& app) {
    const std::uint32_t serial = app->readInfo().serialnumber;
    auto* out = new Bytes;
    // Positive fixint up to 0x7F; otherwise uint8 (0xCC), uint16 (0xCD) or uint32 (0xCE). For
    // example, 200 gives CC C8.
    if (serial <= 0x7F) {
        out->push_back(static_cast<std::uint8_t>(serial));
    } else if (serial <= 0xFF) {
        out->push_back(0xCC);
        putBigEndian(*out, serial, 1);
    } else if (serial <= 0xFFFF) {
        out->push_back(0xCD);
        putBigEndian(*out, serial, 2);
    } else {
        out->push_back(0xCE);
        putBigEndian(*out, serial, 4);
    }
    return out;
}

void FsSerialnumberFile::write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) {
    const auto handle = unpack(data);
    app->writeSerialnumber(asU32(handle.get()));
}

void FsDevmodeFile::write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) {
    const auto handle = unpack(data);
    const std::uint32_t mode = asU32(handle.get());
    // Any other mode is only logged, and the write still succeeds.
    if (mode == DEV_MODE_RESET || mode == DEV_MODE_HALT || mode == DEV_MODE_SERVICE_RESET) {
        app->reset();
    } else {
        DVX_LOG(logDEBUG1) << "[ modbus ] [ device mode " << mode << " has no effect ]";
    }
}

std::vector<std::uint8_t>* FsMkfsFile::read(const AppLayerRef& app) {
    return new Bytes{app->readMkfs() ? msgpackTrue : msgpackFalse};
}

void FsMkfsFile::write(const AppLayerRef& app, const std::vector<std::uint8_t>* data) {
    const auto handle = unpack(data);
    // Formats only on an exact match with the guard. Other numbers are logged and succeed;
    // non-integers fail as type errors.
    if (asU32(handle.get()) == formatGuard) {
        app->writeMkfs();
    } else {
        DVX_LOG(logDEBUG1) << "[ modbus ] [ format not confirmed ]";
    }
}

} // namespace dvx::com::modbus

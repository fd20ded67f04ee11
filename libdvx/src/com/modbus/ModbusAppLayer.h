// The vendor function 101 of DVX devices at one bus address, with a connection thread that polls the device's
// identity and reports connect and disconnect.
#pragma once

#include "ModbusTransmitter.h"
#include "com/DeviceComInterface.h"

#include <boost/shared_ptr.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <cstdint>
#include <vector>

namespace dvx::com::modbus {

class ModbusAppLayer {
public:
    // Flash files of a device, as numbered on the wire.
    enum modbus_dvx_file_t : std::uint8_t {
        FILE_USER_CAL = 1,
        FILE_FACTORY_CAL = 2,
        FILE_DEVICE_CFG = 3,
        FILE_STATE_CFG = 4,
        FILE_OPTIONS_CFG = 5,
        FILE_UPDATE_IDX = 6,
        FILE_UPDATE_BIN = 7,
        FILE_TOKEN_JWT = 8,
    };

    // The identity a device reports (INFO answer bytes 1 to 23).
    struct modbus_info_t {
        std::uint8_t address = 0;
        std::uint64_t cpunumber = 0;
        std::uint32_t device = 0;
        std::uint32_t serialnumber = 0;
        std::uint32_t version = 0;
        std::uint16_t extra = 0;
    };

    // Bytes one FILE WRITE request carries.
    static constexpr std::size_t fileChunkSize = 244;
    // A file read ends with an error beyond this size, or after this many empty chunks in a row that are not
    // the last: a device that never finishes cannot keep the caller reading for ever.
    static constexpr std::size_t maxFileSize = 8u * 1024 * 1024;
    static constexpr unsigned maxEmptyChunks = 8;
    static constexpr unsigned pollConnectedMs = 2000;
    static constexpr unsigned pollDisconnectedMs = 1000;

    // Starts the connection thread, which polls at once.
    ModbusAppLayer(boost::shared_ptr<DeviceComCallback> callback, ModbusTransmitter* transmitter,
                   unsigned char address);
    virtual ~ModbusAppLayer();
    ModbusAppLayer(const ModbusAppLayer&) = delete;
    ModbusAppLayer& operator=(const ModbusAppLayer&) = delete;

    unsigned char getAdresse() const { return address; }
    bool isConnected() const { return connected.load(std::memory_order_relaxed); }
    // Ends and joins the connection thread; a second call does nothing. Fails with the thread library's
    // resource error when called from a connect or disconnect callback.
    void interrupt();

    // Requests that need no application layer (the bus scan uses them before any exists).
    static modbus_info_t readInfo(ModbusTransmitter* transmitter, unsigned char address);
    static void writeInit(ModbusTransmitter* transmitter, unsigned char address,
                          unsigned long long cpunumber);
    static void writeAddress(ModbusTransmitter* transmitter, unsigned char address,
                             unsigned long long cpunumber, unsigned char newAddress);
    static void writeBaudBroadcast(ModbusTransmitter* transmitter, unsigned int rateCode);
    static void resetBroadcast(ModbusTransmitter* transmitter);

    // Requests to the own address. Output vectors are appended to. The modbus_error kinds pass out unchanged;
    // an answer too short for its evaluation raises modbus_frame_error "answer too short".
    modbus_info_t readInfo();
    void writeInit(unsigned long long cpunumber);
    void writeAddress(unsigned long long cpunumber, unsigned char newAddress);
    void writeInit();
    void writeSerialnumber(unsigned int serialnumber);
    void readFile(modbus_dvx_file_t file, std::vector<std::uint8_t>* output);
    void writeFile(modbus_dvx_file_t file, const std::vector<std::uint8_t>* data);
    void removeFile(modbus_dvx_file_t file);
    void readAdc(std::vector<std::uint8_t>* output, unsigned char channel);
    void readMeas(std::vector<std::uint8_t>* output, unsigned char channel);
    void readPowerInfo(std::vector<std::uint8_t>* output);
    void readChannelInfo(unsigned int channel, std::vector<std::uint8_t>* output);
    void readSenseState(std::vector<std::uint8_t>* output);
    void writeSenseState(const std::vector<std::uint8_t>* data);
    void readOffsetGain(unsigned int channel, float& offset, float& gain);
    void writeOffsetGain(unsigned int channel, float offset, float gain);
    void writeMkfs();
    bool readMkfs();
    void startMeas(unsigned int argument);
    void startMeasPhase(const std::vector<std::uint8_t>* data);
    void stopMeas();
    // Measurement data from a read position: a bin answer is appended and the position behind it returned; a
    // positive integer answer is returned as it is.
    unsigned int readMeas(unsigned int position, std::vector<std::uint8_t>* output);
    void reset();

    // Wakes whoever waits for a successful exchange; nothing in the library waits for it.
    void connectionNotifySuccess();

private:
    std::shared_ptr<ModbusFrame> exchange(std::vector<std::uint8_t> payload);
    std::vector<std::uint8_t> cmpRead(std::uint32_t item, std::size_t minimum);
    void cmpWrite(std::uint32_t item, const std::vector<std::uint8_t>& data);
    void connection();

    unsigned char address;
    ModbusTransmitter* transmitter;
    boost::shared_ptr<DeviceComCallback> callback;
    boost::thread connectionThread;
    boost::mutex successMutex;
    boost::condition_variable successCond;
    std::atomic<bool> connected{false};
};

} // namespace dvx::com::modbus

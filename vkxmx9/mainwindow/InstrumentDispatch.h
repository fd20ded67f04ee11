#pragma once
// Which read-out window reads an instrument file: decided from the file's serial number and software version,
// the first matching rule wins ("begins with" compares case-sensitively).
#include "TollexReadout.h"
#include "VkxMX9Types.h"

#include <QString>

// The read-out windows that read instrument files.
enum class InstrumentWindow {
    None,
    R593Klv,    // the Vortan/Pelkin/QV4/QP7100 window for a KLV pressure tester
    R593Pelkin, // the same window for a Pelkin
    KlvZimba,
    Quenda,
    Mirva,
    Tollex,
};

struct KavtDispatch {
    int rule = 7; // 1..7; 7: not supported
    InstrumentWindow window = InstrumentWindow::None;
    TVkxDeviceType_general family = TVkxDeviceType_general::dtUnknown; // made current first
    // Tollex: the edition; mmUnknown with tollexUnsupported when the edition cannot be read.
    TTollexType tollexType = TTollexType::mmUnknown;
    bool tollexUnsupported = false;
};

KavtDispatch kavtDispatch(const QString& serialNo, const QString& softwareVersion);

// Whether a memory-stick file of a serial number is read: Tollex files of the GT editions, QP7100 files.
bool tollexStickSerial(const std::string& serialNo);
bool qp7100StickSerial(const std::string& serialNo);

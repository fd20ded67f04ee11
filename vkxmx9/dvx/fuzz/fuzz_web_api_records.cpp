// Hostile answers of the web API: the bytes are taken as the JSON text of every record the client reads
// (tasks with their input, runner files and upload answers, devices, software versions, bootloaders,
// firmware, CPU boards), whole and, when they form an array, element by element. Every path must end in a
// record or in the client's own error.
#include "TVKX_DVX_ApiRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

template <typename F> void guarded(F&& f) {
    try {
        f();
    } catch (const std::exception&) {
    }
}

void readAll(const QString& text, const QJsonObject& object) {
    guarded([&] { TVKX_DVX_CalTask::CreateFromJSON(text).GetJSON(); });
    guarded([&] { TVKX_DVX_Meas2MailTask::CreateFromJSON(text).GetStateJSON(); });
    guarded([&] { TVKX_DVX_Runner::CreateFromJSON(text); });
    guarded([&] { TVKX_DVX_RunnerLink::CreateFromJSON(text); });
    guarded([&] { TVKX_DVX_Meas2MailLink::CreateFromJSON(text); });
    guarded([&] { TVKX_DVX_Flash_Device::FromJson(object); });
    guarded([&] { TVKX_DVX_SoftwareVersion::FromJson(object); });
    guarded([&] { TVKX_DVX_Flash_Bootloader::FromJson(object); });
    guarded([&] { TVKX_DVX_Firmware::FromJson(object); });
    guarded([&] { TVKX_DVX_CpuBoardInfo::FromJson(object); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    readAll(QString::fromUtf8(bytes), doc.object());
    int n = 0;
    for (const QJsonValue& v : doc.array()) {
        if (++n > 64)
            break;
        readAll(QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson()
                                              : QJsonDocument(v.toObject()).toJson()),
                v.toObject());
    }
    return 0;
}

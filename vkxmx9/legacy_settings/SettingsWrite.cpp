#include "SettingsWrite.h"

void DeviceWrites::run(const std::string& what, const std::function<bool()>& write) {
    bool ok = false;
    std::string reason;
    try {
        ok = write();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (!ok)
        throw DeviceWriteFailed(reason.empty() ? what : what + ": " + reason, m_done > 0);
    ++m_done;
}

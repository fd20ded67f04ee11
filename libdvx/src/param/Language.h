// One translation language of a device version, with its enabled flag.
#pragma once

#include <cstdint>
#include <string>

class Language {
public:
    Language(uint32_t id, const std::string& code) : id_(id), code_(code) {}
    virtual ~Language() = default;

    uint32_t getId() const { return id_; }
    const std::string& getCode() const { return code_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    uint32_t id_;
    std::string code_;
    bool enabled_ = false;
};

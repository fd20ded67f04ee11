/*
 * Holds the untemplated parts of configuration entries. populate replaces the base fields and
 * rebuilds a malloc'ed array of pointers into the tag strings, and calculateKey hashes text with
 * zlib's CRC-32.
 */
#include "ConfigurationEntry.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <new>

ConfigurationEntry::~ConfigurationEntry() {
    freeTagPointers();
}

void ConfigurationEntry::freeTagPointers() {
    std::free(tagPointers_);
    tagPointers_ = nullptr;
}

void ConfigurationEntry::populate(const std::string& name, uint32_t version, const std::string& unit,
                                  const std::vector<std::string>& tags, uint32_t option) {
    // The old array points into the tags about to be replaced, and freeing it first also keeps
    // repeated calls from leaking.
    freeTagPointers();
    name_ = name;
    version_ = version;
    unit_ = unit;
    tags_ = tags;
    option_ = option;
    if (tags_.empty())
        return;
    tagPointers_ = static_cast<char**>(std::malloc(tags_.size() * sizeof(char*)));
    if (tagPointers_ == nullptr)
        throw std::bad_alloc();
    for (size_t i = 0; i < tags_.size(); ++i)
        tagPointers_[i] = tags_[i].data();
}

uint32_t ConfigurationEntry::calculateKey(const std::string& text) {
    // zlib's tables are built in, so concurrent first calls are safe.
    uLong crc = crc32(0L, Z_NULL, 0);
    const Bytef* bytes = reinterpret_cast<const Bytef*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        // crc32 takes a uInt length, so long texts go in pieces of at most 2^30 bytes. An empty
        // text yields the initial value 0.
        uInt chunk = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        left -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

bool ConfigurationEntry::hasTag(const std::string& tag) const {
    return std::find(tags_.begin(), tags_.end(), tag) != tags_.end();
}

#include "os_descriptors.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace linklib {
namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// UTF-16LE to text; characters outside ASCII become '?', which can match no name or GUID we look for.
std::string narrow_utf16(const uint8_t* p, size_t bytes) {
    std::string out;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        uint16_t c = le16(p + i);
        out.push_back(c < 0x80 ? char(c) : '?');
    }
    return out;
}

bool iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

constexpr uint32_t RegSz = 1;
constexpr uint32_t RegMultiSz = 7;
constexpr size_t MaxDescriptor = 4096;
constexpr uint8_t OsStringIndex = 0xEE;
constexpr uint16_t ExtendedPropertiesIndex = 5;

} // namespace

int parse_os_string_descriptor(const uint8_t* data, size_t size) {
    if (size < 18 || data[0] < 18 || data[1] != 0x03)
        return -1;
    if (narrow_utf16(data + 2, 14) != "MSFT100")
        return -1;
    return data[16];
}

bool extended_properties_hold_guid(const uint8_t* data, size_t size, std::string_view guid) {
    if (size < 10)
        return false;
    size_t total = std::min<size_t>(le32(data), size);
    if (le16(data + 6) != ExtendedPropertiesIndex)
        return false;
    unsigned count = le16(data + 8);
    size_t pos = 10;
    for (unsigned n = 0; n < count && pos + 14 <= total; ++n) {
        const uint8_t* section = data + pos;
        size_t section_size = le32(section);
        if (section_size < 14 || section_size > total - pos)
            return false;
        uint32_t type = le32(section + 4);
        size_t name_bytes = le16(section + 8);
        if (10 + name_bytes + 4 > section_size)
            return false;
        std::string name = narrow_utf16(section + 10, name_bytes);
        name = name.substr(0, name.find('\0'));
        size_t value_bytes = le32(section + 10 + name_bytes);
        if (value_bytes > section_size - 14 - name_bytes)
            return false;
        if ((type == RegSz || type == RegMultiSz) &&
            (iequal(name, "DeviceInterfaceGUID") || iequal(name, "DeviceInterfaceGUIDs"))) {
            std::string value = narrow_utf16(section + 14 + name_bytes, value_bytes);
            size_t start = 0;
            while (start < value.size()) {
                size_t end = value.find('\0', start);
                if (end == std::string::npos)
                    end = value.size();
                if (iequal(std::string_view(value).substr(start, end - start), guid))
                    return true;
                start = end + 1;
            }
        }
        pos += section_size;
    }
    return false;
}

bool announces_interface_guid(UsbDevice& device, std::string_view guid) {
    uint8_t os_string[18] = {};
    int got = device.control(0x80, 6 /* GET_DESCRIPTOR */, uint16_t(0x0300 | OsStringIndex), 0, os_string,
                             sizeof os_string);
    if (got < 0)
        return false;
    int vendor_code = parse_os_string_descriptor(os_string, size_t(got));
    if (vendor_code < 0)
        return false;
    // Header first for the length, then the whole descriptor; interface 0, page 0.
    uint8_t header[10] = {};
    got = device.control(0xC1, uint8_t(vendor_code), 0, ExtendedPropertiesIndex, header, sizeof header);
    if (got < int(sizeof header))
        return false;
    size_t total = std::min<size_t>(le32(header), MaxDescriptor);
    if (total < sizeof header)
        return false;
    std::vector<uint8_t> properties(total);
    got = device.control(0xC1, uint8_t(vendor_code), 0, ExtendedPropertiesIndex, properties.data(),
                         uint16_t(total));
    if (got < 0)
        return false;
    return extended_properties_hold_guid(properties.data(), size_t(got), guid);
}

} // namespace linklib

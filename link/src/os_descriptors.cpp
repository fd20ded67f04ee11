/*
 * Decides whether a USB device announces a given device-interface GUID in its Microsoft OS
 * descriptors. The 1.0 path reads the string descriptor at index 0xEE for a vendor request code,
 * then fetches the extended properties descriptor, first its header for the length and then in
 * full. The 2.0 path, tried only if 1.0 fails, reads the BOS descriptor for a vendor code and set
 * length, then fetches the descriptor set. The parsers only walk byte buffers, checking each
 * section against both the declared and the received size. They all end in property_holds_guid,
 * and every read is capped at 4096 bytes.
 */
#include "os_descriptors.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace linklib {
namespace {

uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// UTF-16LE to text; characters outside ASCII become '?', which can match no name or GUID we look for.
std::string narrow_utf16(const uint8_t* p, size_t bytes) {
    std::string out;
    // An odd trailing byte is dropped, since it cannot form a UTF-16 unit.
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        uint16_t c = le16(p + i);
        out.push_back(c < 0x80 ? char(c) : '?');
    }
    return out;
}

// Lengths must match exactly, so a GUID with or without trailing characters never matches.
bool iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Registry value types: a single string or a list of strings.
constexpr uint32_t RegSz = 1;
constexpr uint32_t RegMultiSz = 7;

// A registry property naming the device-interface GUID(s) whose string or string list holds `guid`.
bool property_holds_guid(uint32_t type, const uint8_t* name, size_t name_bytes, const uint8_t* value,
                         size_t value_bytes, std::string_view guid) {
    std::string key = narrow_utf16(name, name_bytes);
    // Property names arrive NUL-terminated, so everything from the first NUL on is cut off.
    key = key.substr(0, key.find('\0'));
    if ((type != RegSz && type != RegMultiSz) ||
        !(iequal(key, "DeviceInterfaceGUID") || iequal(key, "DeviceInterfaceGUIDs")))
        return false;
    std::string text = narrow_utf16(value, value_bytes);
    size_t start = 0;
    // Splits the value on NULs. "{A}\0{B}\0\0" is tried as "{A}", "{B}" and "", and an empty piece
    // never equals a GUID.
    while (start < text.size()) {
        // A last piece without a terminating NUL ends at the text's end.
        size_t end = std::min(text.find('\0', start), text.size());
        if (iequal(std::string_view(text).substr(start, end - start), guid))
            return true;
        start = end + 1;
    }
    return false;
}

// Caps every descriptor fetch and keeps each length within a uint16_t request.
constexpr size_t MaxDescriptor = 4096;
constexpr uint8_t OsStringIndex = 0xEE;
constexpr uint16_t ExtendedPropertiesIndex = 5;

} // namespace

int parse_os_string_descriptor(const uint8_t* data, size_t size) {
    // Needs at least 18 bytes, both declared and received, and the string descriptor type.
    if (size < 18 || data[0] < 18 || data[1] != 0x03)
        return -1;
    // The 14 bytes after the header must read "MSFT100".
    if (narrow_utf16(data + 2, 14) != "MSFT100")
        return -1;
    // The byte right after the signature is the vendor request code.
    return data[16];
}

bool extended_properties_hold_guid(const uint8_t* data, size_t size, std::string_view guid) {
    if (size < 10)
        return false;
    // The declared length is trusted only as far as the bytes received.
    size_t total = std::min<size_t>(le32(data), size);
    if (le16(data + 6) != ExtendedPropertiesIndex)
        return false;
    // The section count sits at offset 8, and sections begin at offset 10.
    unsigned count = le16(data + 8);
    size_t pos = 10;
    // Each section is laid out as size (4), type (4), name length (2), name, value length (4),
    // value. With a 40-byte name and a 78-byte value the size must reach 132, and every check
    // below passes at exactly that size.
    for (unsigned n = 0; n < count && pos + 14 <= total; ++n) {
        const uint8_t* section = data + pos;
        size_t section_size = le32(section);
        // A size under 14 could never advance pos safely; total - pos cannot underflow because pos
        // + 14 <= total.
        if (section_size < 14 || section_size > total - pos)
            return false;
        uint32_t type = le32(section + 4);
        size_t name_bytes = le16(section + 8);
        if (10 + name_bytes + 4 > section_size)
            return false;
        size_t value_bytes = le32(section + 10 + name_bytes);
        if (value_bytes > section_size - 14 - name_bytes)
            return false;
        if (property_holds_guid(type, section + 10, name_bytes, section + 14 + name_bytes, value_bytes, guid))
            return true;
        pos += section_size;
    }
    return false;
}

int parse_bos_for_os20(const uint8_t* data, size_t size, uint16_t& set_length) {
    // Platform capability UUID of the Microsoft OS 2.0 descriptors, in its byte order on the wire.
    static constexpr uint8_t Os20Uuid[16] = {0xDF, 0x60, 0xDD, 0xD8, 0x89, 0x45, 0xC7, 0x4C,
                                             0x9C, 0xD2, 0x65, 0x9D, 0x9E, 0x64, 0x8A, 0x9F};
    // Needs the 5-byte header: length, type, then the 16-bit total length.
    if (size < 5 || data[1] != 0x0F)
        return -1;
    size_t total = std::min<size_t>(le16(data + 2), size);
    // Capabilities start right after the header, whose length is its first byte.
    for (size_t pos = data[0]; pos + 2 <= total;) {
        size_t length = data[pos];
        // A length under 3 is rejected, which also keeps the loop from standing still on a zero
        // length.
        if (length < 3 || length > total - pos)
            return -1;
        const uint8_t* cap = data + pos;
        // A matching capability must be at least 28 bytes, holding the UUID at offset 4, the set
        // length at 24 and the vendor code at 26.
        if (cap[1] == 0x10 && cap[2] == 0x05 && length >= 28 &&
            std::equal(Os20Uuid, Os20Uuid + 16, cap + 4)) {
            set_length = le16(cap + 24);
            return cap[26];
        }
        pos += length;
    }
    return -1;
}

// Each descriptor in the set starts with a 16-bit length and a 16-bit type. A registry property
// then holds the value type at 4, the name length at 6 and the name at 8, followed by the value
// length and the value.
bool descriptor_set_holds_guid(const uint8_t* data, size_t size, std::string_view guid) {
    constexpr uint16_t RegistryProperty = 0x04;
    for (size_t pos = 0; pos + 4 <= size;) {
        size_t length = le16(data + pos);
        // A length under 4 or past the buffer ends the walk with no match.
        if (length < 4 || length > size - pos)
            return false;
        const uint8_t* d = data + pos;
        if (le16(d + 2) == RegistryProperty && length >= 10) {
            size_t name_bytes = le16(d + 6);
            // The name plus its 2-byte value-length field must fit inside the descriptor.
            if (8 + name_bytes + 2 > length)
                return false;
            size_t value_bytes = le16(d + 8 + name_bytes);
            if (10 + name_bytes + value_bytes > length)
                return false;
            if (property_holds_guid(le16(d + 4), d + 8, name_bytes, d + 10 + name_bytes, value_bytes, guid))
                return true;
        }
        pos += length;
    }
    return false;
}

namespace {

bool os10_announces(UsbDevice& device, std::string_view guid) {
    uint8_t os_string[18] = {};
    // The 18-byte buffer is exactly the size the parser requires.
    int got = device.control(0x80, 6 /* GET_DESCRIPTOR */, uint16_t(0x0300 | OsStringIndex), 0, os_string,
                             sizeof os_string);
    if (got < 0)
        return false;
    int vendor_code = parse_os_string_descriptor(os_string, size_t(got));
    if (vendor_code < 0)
        return false;
    // Header first for the length, then the whole descriptor; interface 0, page 0.
    uint8_t header[10] = {};
    // Vendor request to interface 0 with index 5. Only the 10-byte header is read, for its total
    // length.
    got = device.control(0xC1, uint8_t(vendor_code), 0, ExtendedPropertiesIndex, header, sizeof header);
    if (got < int(sizeof header))
        return false;
    size_t total = std::min<size_t>(le32(header), MaxDescriptor);
    // A total smaller than the header cannot hold even one section.
    if (total < sizeof header)
        return false;
    std::vector<uint8_t> properties(total);
    got = device.control(0xC1, uint8_t(vendor_code), 0, ExtendedPropertiesIndex, properties.data(),
                         uint16_t(total));
    if (got < 0)
        return false;
    // Only the bytes actually received are parsed.
    return extended_properties_hold_guid(properties.data(), size_t(got), guid);
}

bool os20_announces(UsbDevice& device, std::string_view guid) {
    uint8_t header[5] = {};
    int got = device.control(0x80, 6 /* GET_DESCRIPTOR */, 0x0F00 /* BOS */, 0, header, sizeof header);
    if (got < int(sizeof header) || header[1] != 0x0F)
        return false;
    // Sized from the BOS total length in the header, capped at 4096.
    std::vector<uint8_t> bos(std::min<size_t>(le16(header + 2), MaxDescriptor));
    got = device.control(0x80, 6, 0x0F00, 0, bos.data(), uint16_t(bos.size()));
    if (got < 0)
        return false;
    uint16_t set_length = 0;
    int vendor_code = parse_bos_for_os20(bos.data(), size_t(got), set_length);
    // Without a vendor code or a non-zero set length there is nothing to fetch.
    if (vendor_code < 0 || set_length == 0)
        return false;
    std::vector<uint8_t> set(std::min<size_t>(set_length, MaxDescriptor));
    got = device.control(0xC0, uint8_t(vendor_code), 0, 7 /* MS_OS_20_DESCRIPTOR_INDEX */, set.data(),
                         uint16_t(set.size()));
    // A fetch that returns no bytes counts as no match.
    return got > 0 && descriptor_set_holds_guid(set.data(), size_t(got), guid);
}

} // namespace

// A transfer error on either path only makes that path report no match.
bool announces_interface_guid(UsbDevice& device, std::string_view guid) {
    return os10_announces(device, guid) || os20_announces(device, guid);
}

} // namespace linklib

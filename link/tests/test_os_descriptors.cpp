// Recognising the adapter's interface GUID in the extended properties OS descriptor a device sends.
#include "os_descriptors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using linklib::AdapterInterfaceGuid;

// Appends the value lowest byte first, as many bytes as asked; for example, 0x0100 with 2 bytes
// gives 00 01.
void put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
// Widens each character to a two-byte little-endian unit with a zero high byte, which suits the
// ASCII text used here. No terminator is added; callers append '\0' themselves.
std::vector<uint8_t> utf16(const std::string& text) {
    std::vector<uint8_t> out;
    for (char c : text)
        put(out, uint8_t(c), 2);
    return out;
}

struct Property {
    uint32_t type;
    std::string name, value;
};

// Builds an extended properties descriptor: a 10-byte header (total length, version 0x0100, index
// 5, section count), then one section per property. A section holds its size, the value type, the
// name length, the UTF-16 name with its terminator, the value length and the value. Its size is 14
// plus the two UTF-16 lengths: 4 for the size, 4 for the type, 2 for the name length and 4 for the
// value length.
std::vector<uint8_t> descriptor(const std::vector<Property>& properties) {
    std::vector<uint8_t> sections;
    for (const auto& p : properties) {
        auto name = utf16(p.name + '\0');
        auto value = utf16(p.value);
        put(sections, 14 + name.size() + value.size(), 4);
        put(sections, p.type, 4);
        put(sections, name.size(), 2);
        sections.insert(sections.end(), name.begin(), name.end());
        put(sections, value.size(), 4);
        sections.insert(sections.end(), value.begin(), value.end());
    }
    std::vector<uint8_t> d;
    put(d, 10 + sections.size(), 4);
    put(d, 0x0100, 2);
    put(d, 5, 2);
    put(d, properties.size(), 2);
    d.insert(d.end(), sections.begin(), sections.end());
    return d;
}

// Other differs from the adapter GUID only in the first group.
const std::string Guid(AdapterInterfaceGuid);
const std::string Other = "{12345678-3746-4E64-ADC5-87285C8EDD92}";

// A match needs a string value of type 1 or 7 under a DeviceInterfaceGUID or DeviceInterfaceGUIDs
// name, compared regardless of case, with the GUID as a whole string. A type 3 value or a GUID
// followed by extra characters is rejected.
TEST(LinkOsDescriptors, FindsTheGuidAmongProperties) {
    struct Case {
        const char* name;
        std::vector<Property> properties;
        bool found;
    } cases[] = {
        {"multi-string list", {{7, "DeviceInterfaceGUIDs", Other + '\0' + Guid + '\0' + '\0'}}, true},
        {"single string", {{1, "DeviceInterfaceGUID", Guid + '\0'}}, true},
        {"lower case", {{1, "deviceinterfaceguid", "{f2273c0d-3746-4e64-adc5-87285c8edd92}"}}, true},
        {"after another property", {{1, "Label", "x"}, {7, "DeviceInterfaceGUIDs", Guid + '\0'}}, true},
        {"another GUID", {{7, "DeviceInterfaceGUIDs", Other + '\0'}}, false},
        {"GUID under another name", {{1, "Label", Guid + '\0'}}, false},
        {"GUID as binary value", {{3, "DeviceInterfaceGUID", Guid}}, false},
        {"GUID with a suffix", {{1, "DeviceInterfaceGUID", Guid + "x"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = descriptor(c.properties);
        EXPECT_EQ(linklib::extended_properties_hold_guid(d.data(), d.size(), Guid), c.found);
    }
}

// Lengths inside the descriptor come from the device: none may lead outside the bytes received.
TEST(LinkOsDescriptors, CorruptLengthsAreRejected) {
    // Every prefix shorter than the whole descriptor, down to zero bytes, must be rejected.
    const auto good = descriptor({{7, "DeviceInterfaceGUIDs", Guid + '\0'}});
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(linklib::extended_properties_hold_guid(good.data(), cut, Guid)) << cut;

    // The offsets follow the layout descriptor builds: 6 is the low byte of the index, 10 the low
    // byte of the first section's size, and 18 the low byte of its name length.
    auto bad_section = good;
    bad_section[10] = 0xFF; // section size beyond the descriptor
    EXPECT_FALSE(linklib::extended_properties_hold_guid(bad_section.data(), bad_section.size(), Guid));
    auto bad_name = good;
    bad_name[18] = 0xF0; // name length beyond the section
    EXPECT_FALSE(linklib::extended_properties_hold_guid(bad_name.data(), bad_name.size(), Guid));
    auto bad_index = good;
    bad_index[6] = 4; // a compatible-ID descriptor, not extended properties
    EXPECT_FALSE(linklib::extended_properties_hold_guid(bad_index.data(), bad_index.size(), Guid));
}

// Builds an 18-byte OS string descriptor: length 18, type 3, the seven UTF-16 characters of
// "MSFT100" (14 bytes), the vendor code 0x42 and a zero byte. The parser must return -1 when one
// byte is cut, and also after s[4], the low byte of the second signature character, is changed.
TEST(LinkOsDescriptors, OsStringGivesTheVendorCode) {
    std::vector<uint8_t> s{18, 3};
    auto sig = utf16("MSFT100");
    s.insert(s.end(), sig.begin(), sig.end());
    s.push_back(0x42);
    s.push_back(0);
    EXPECT_EQ(linklib::parse_os_string_descriptor(s.data(), s.size()), 0x42);
    EXPECT_EQ(linklib::parse_os_string_descriptor(s.data(), 17), -1);
    s[4] = 'N';
    EXPECT_EQ(linklib::parse_os_string_descriptor(s.data(), s.size()), -1);
}

// Builds an OS 2.0 descriptor set: a 10-byte set header, an 8-byte function subset header, and one
// property holding a DeviceInterfaceGUIDs multi-string with the given GUID and a double
// terminator. The property's length is 10 plus the UTF-16 name and value, covering five two-byte
// fields.
std::vector<uint8_t> os20_set(const std::string& guid) {
    auto name = utf16(std::string("DeviceInterfaceGUIDs") + '\0');
    auto value = utf16(guid + '\0' + '\0');
    std::vector<uint8_t> property;
    put(property, 10 + name.size() + value.size(), 2);
    put(property, 4, 2);
    put(property, 7, 2);
    put(property, name.size(), 2);
    property.insert(property.end(), name.begin(), name.end());
    put(property, value.size(), 2);
    property.insert(property.end(), value.begin(), value.end());
    std::vector<uint8_t> set;
    put(set, 10, 2);
    put(set, 0, 2);
    put(set, 0x06030000, 4);
    put(set, 10 + 8 + property.size(), 2);
    put(set, 8, 2); // function subset for interface 0
    put(set, 2, 2);
    put(set, 0, 2);
    put(set, 8 + property.size(), 2);
    set.insert(set.end(), property.begin(), property.end());
    return set;
}

TEST(LinkOsDescriptors, Version2SetAndItsPlatformCapability) {
    const auto set = os20_set(Guid);
    EXPECT_TRUE(linklib::descriptor_set_holds_guid(set.data(), set.size(), Guid));
    const auto other = os20_set(Other);
    EXPECT_FALSE(linklib::descriptor_set_holds_guid(other.data(), other.size(), Guid));
    // As with version 1.0, every cut of the set must fail.
    for (size_t cut = 0; cut < set.size(); ++cut)
        EXPECT_FALSE(linklib::descriptor_set_holds_guid(set.data(), cut, Guid)) << cut;

    // The parser must find vendor code 0x21 and set length 0x2E in this BOS descriptor, and return
    // -1 once its last byte is cut.
    std::vector<uint8_t> bos{5,    0x0F, 33,   0,    1,    28,   0x10, 0x05, 0,    0xDF, 0x60,
                             0xDD, 0xD8, 0x89, 0x45, 0xC7, 0x4C, 0x9C, 0xD2, 0x65, 0x9D, 0x9E,
                             0x64, 0x8A, 0x9F, 0,    0,    3,    6,    0x2E, 0,    0x21, 0};
    uint16_t set_length = 0;
    EXPECT_EQ(linklib::parse_bos_for_os20(bos.data(), bos.size(), set_length), 0x21);
    EXPECT_EQ(set_length, 0x2E);
    EXPECT_EQ(linklib::parse_bos_for_os20(bos.data(), bos.size() - 1, set_length), -1);
    bos[9] ^= 1; // another platform's UUID
    EXPECT_EQ(linklib::parse_bos_for_os20(bos.data(), bos.size(), set_length), -1);
}

} // namespace

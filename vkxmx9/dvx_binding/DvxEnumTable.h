#pragma once

#include "TVKX_DVX_ENUM_Trans.h"

#include <cstdint>
#include <span>

// German display text (null when the constant has none) and constant name of one ordinal; the constant name
// also tells apart constants that share a German text in the translation files.
struct DvxEnumText {
    const char* german;
    const char* name;
};

struct DvxEnumConstant {
    std::uint8_t ordinal;
    DvxEnumText text;
};

// One enumeration: its name as the device configuration gives it, whether a value list can be asked for by
// that name, the ordinals of that list and the constants in ascending ordinal order.
struct DvxEnumInfo {
    DvxEnum id;
    const char* name;
    bool listed;
    std::uint8_t first;
    std::uint8_t last;
    std::span<const DvxEnumConstant> constants;
};

// Every enumeration, in the order of DvxEnum.
std::span<const DvxEnumInfo> dvxEnumTable();

/*
 * Maps device enumeration ordinals to constant names and display names, using a generated table
 * indexed by DvxEnum and a binary search inside each enumeration's constants. Display names come
 * from the caller's LanguageTexts under one translation context, with the constant name as
 * fallback. ResultName and MenuName choose between the text the program would show now and a name
 * stored with a measurement. Menu lists depend on the device type, so only the two DVX models get
 * real menu names.
 */
#include "TVKX_DVX_ENUM_Trans.h"

#include "DvxEnumTable.h"
#include "LanguageTexts.h"

#include <algorithm>

namespace {

// The translation component that holds the vocabulary's texts.
constexpr const char* kContext = "TFrmDVX_Datenmodul";

const DvxEnumInfo& info(DvxEnum e) {
    // The table is indexed by the enumerator's value, so its entries must follow DvxEnum's order.
    return dvxEnumTable()[static_cast<std::size_t>(e)];
}

// The binary search assumes each enumeration's constants are sorted by ordinal ascending. The
// value is cut to its low byte first, so 257 finds ordinal 1.
const DvxEnumConstant* find(const DvxEnumInfo& e, unsigned value) {
    const auto ordinal = static_cast<std::uint8_t>(value);
    const auto it = std::lower_bound(e.constants.begin(), e.constants.end(), ordinal,
                                     [](const DvxEnumConstant& c, std::uint8_t o) { return c.ordinal < o; });
    return it != e.constants.end() && it->ordinal == ordinal ? &*it : nullptr;
}

// Returns empty for a null constant. It uses the translation only when the constant has a German
// source text and the lookup is not empty; otherwise it returns the constant name.
QString displayName(const DvxEnumConstant* c, const LanguageTexts& siLang) {
    if (!c)
        return {};
    if (c->text.german) {
        const QString text = siLang.text(kContext, c->text.german, c->text.name);
        if (!text.isEmpty())
            return text;
    }
    return QString::fromLatin1(c->text.name);
}

bool isDvxModel(int DeviceType) {
    return DeviceType == 100 || DeviceType == 110;
}

} // namespace

const QString TVKX_DVX_ENUM_Trans::NotAssigned = QStringLiteral("not assigned");

QString TVKX_DVX_ENUM_Trans::GetEnumTrans(DvxEnum e, unsigned value) {
    const DvxEnumConstant* c = find(info(e), value);
    return c ? QString::fromLatin1(c->text.name) : QString();
}

QString TVKX_DVX_ENUM_Trans::DisplayName(DvxEnum e, unsigned value, const LanguageTexts& siLang) {
    return displayName(find(info(e), value), siLang);
}

QString TVKX_DVX_ENUM_Trans::ResultName(std::int64_t resultId, const QString& stored,
                                        const LanguageTexts& siLang) {
    // The id goes through unsigned 64-bit to unsigned, so -1 ends up as ordinal 255 after the byte
    // cut in find.
    const DvxEnumConstant* c = find(info(DvxEnum::meas_result), unsigned(std::uint64_t(resultId)));
    if (c && c->text.german)
        return displayName(c, siLang);
    // The stored name is used only when the id has no constant with a German text; an empty stored
    // name falls back to the display name, which is empty for an unknown id.
    return stored.isEmpty() ? displayName(c, siLang) : stored;
}

QString TVKX_DVX_ENUM_Trans::MenuName(std::int64_t menu, const QString& stored, const LanguageTexts& siLang) {
    // Menu ordinals are single bytes: a larger number is no menu's.
    const DvxEnumConstant* c =
        menu >= 0 && menu <= 0xFF ? find(info(DvxEnum::menu), unsigned(menu)) : nullptr;
    if (!c || stored.isEmpty())
        return stored;
    const QString shown = displayName(c, siLang);
    if (stored == shown)
        return shown;
    // Example: stored is the menu's name in language 3 while siLang is language 1, so the
    // language-1 name is returned.
    for (int language = 1; language <= 10; ++language)
        if (displayName(c, LanguageTexts(language)) == stored)
            return shown;
    return stored;
}

QString TVKX_DVX_ENUM_Trans::GetEnumTrans(unsigned value, int DeviceType, const LanguageTexts& siLang) {
    const DvxEnumConstant* c = find(info(DvxEnum::menu), value);
    return c && isDvxModel(DeviceType) ? displayName(c, siLang) : NotAssigned;
}

std::optional<std::vector<EnumListItem>>
TVKX_DVX_ENUM_Trans::GetEnumValueListByName(int DeviceType, const QString& strEnum,
                                            const LanguageTexts& siLang) {
    for (const DvxEnumInfo& e : dvxEnumTable()) {
        if (!e.listed || strEnum != QLatin1String(e.name))
            continue;
        std::vector<EnumListItem> items;
        // The range is inclusive; when first exceeds last the list is empty but still returned
        // rather than nullopt.
        for (int ordinal = e.first; ordinal <= e.last; ++ordinal) {
            const QString text = e.id == DvxEnum::menu ? GetEnumTrans(unsigned(ordinal), DeviceType, siLang)
                                                       : displayName(find(e, unsigned(ordinal)), siLang);
            items.push_back({text, ordinal});
        }
        return items;
    }
    return std::nullopt;
}

#pragma once

// The measurement texts a DVX device asks for while it measures ("/sdcard/MDE.CFG"): per measuring menu a
// list of entries (a free text, a check box, a signature or a drop-down list), read from the file, edited in
// memory and written back byte for byte as the device expects it.
//
// The file is one MessagePack map: menu ordinal -> array of entries; an entry is
// [id, type, keep after the measurement, print, label, drop-down values or nil].

#include <QString>
#include <QStringList>

#include <msgpack/object_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>

class LanguageTexts;
class QIODevice;

// One measurement text.
class TVKX_DVX_Mde_Entry {
public:
    // Type ordinals.
    static constexpr std::uint8_t TypeText = 1, TypeCheckBox = 2, TypeSignature = 3, TypeDropDown = 4;

    explicit TVKX_DVX_Mde_Entry(const LanguageTexts& siLang) : m_siLang(siLang) {}

    // Fills the entry from one entry array. A missing element or one of another kind throws (the errors of
    // TVKX_QMsgPack.h); the drop-down values are taken from element 5 when it is an array of texts.
    void LoadFromMsgPack(const msgpack::object& msg);

    // Display name of the type: its translated name, or its constant name when there is no text.
    QString TypName() const;

    std::uint32_t ID = 0;
    std::uint8_t TypEnum = 0;   // written back unchanged
    bool DropAfterMeas = false; // the text is cleared after each measurement
    bool PrintOut = false;
    QString PrintLabel;
    QStringList DropDownValues; // written only for drop-down lists

private:
    const LanguageTexts& m_siLang;
};

// The measurement texts of one measuring menu, by entry id.
class TVKX_DVX_Mde_MenuItem {
public:
    explicit TVKX_DVX_Mde_MenuItem(const LanguageTexts& siLang) : m_siLang(siLang) {}

    // Adds an entry for each element of the menu's entry array, in order; an entry replaces one with the same
    // id.
    void GetMdeMenuItem(const msgpack::object& msg);

    std::uint32_t ID = 0; // the menu ordinal
    QString MenuEnumName; // its display name
    std::map<std::uint32_t, std::unique_ptr<TVKX_DVX_Mde_Entry>> DicMdeEntry;

private:
    const LanguageTexts& m_siLang;
};

// The whole file: one item for every menu that the device's vocabulary assigns.
class TVKX_DVX_MDE_CONFIG {
public:
    // Highest menu ordinal.
    static constexpr unsigned LastMenu = 53;

    // Creates an empty item for each assigned menu, named in the language of siLang (which must outlive the
    // model).
    explicit TVKX_DVX_MDE_CONFIG(const LanguageTexts& siLang);

    // Reads the file from the stream's start into the menu items: entries of menus without an item are
    // skipped, entries with an id already present replace it, all others stay. An empty stream changes
    // nothing and gives false; a file that is no map of entry arrays throws (the errors of TVKX_QMsgPack.h),
    // keeping what was read before.
    bool LoadFromStream(QIODevice& dataStream);
    // Writes the file at the stream's position: menus and entries by ascending ordinal and id, menus without
    // entries left out. False when it could not be written.
    bool SaveToStream(QIODevice& dataStream) const;

    std::map<std::uint32_t, std::unique_ptr<TVKX_DVX_Mde_MenuItem>> MdeItemDic;

private:
    const LanguageTexts& m_siLang;
};

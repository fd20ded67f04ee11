/*
 * Reads and writes the measurement texts file as MessagePack. The config's constructor first
 * creates one menu item for each menu ordinal whose name is assigned. LoadFromStream parses the
 * root map and hands each known menu's entry array to its item, which builds entries keyed by id.
 * SaveToStream rebuilds the same map from the items, using the element order the loader reads.
 */
#include "TVKX_DVX_MDE.h"

#include "MsgPack.h"
#include "TVKX_DVX_ENUM_Trans.h"
#include "TVKX_QMsgPack.h"

#include <QIODevice>
#include <QtDebug>

// The device type whose menus the file holds (both DVX models share them).
static constexpr int kMenuDeviceType = 100;

void TVKX_DVX_Mde_Entry::LoadFromMsgPack(const msgpack::object& msg) {
    ID = std::uint32_t(MsgNode::asInteger(MsgNode::item(msg, 0)));
    TypEnum = std::uint8_t(MsgNode::asInteger(MsgNode::item(msg, 1)));
    // Element 2 in the file means "keep after the measurement", so it is inverted here;
    // SaveToStream inverts it back.
    DropAfterMeas = !MsgNode::asBoolean(MsgNode::item(msg, 2));
    PrintOut = MsgNode::asBoolean(MsgNode::item(msg, 3));
    PrintLabel = MsgNode::asString(MsgNode::item(msg, 4));
    const msgpack::object& values = MsgNode::item(msg, 5);
    // A nil element 5 passes this check; any other value that is not an array throws EInvalidCast.
    if (values.type != msgpack::type::NIL && !MsgNode::isArray(values))
        throw EInvalidCast();
    for (std::uint32_t i = 0; i < MsgNode::count(values); ++i)
        DropDownValues.append(MsgNode::asString(MsgNode::item(values, i)));
}

QString TVKX_DVX_Mde_Entry::TypName() const {
    return TVKX_DVX_ENUM_Trans::DisplayName(DvxEnum::meas_doc_type, TypEnum, m_siLang);
}

void TVKX_DVX_Mde_MenuItem::GetMdeMenuItem(const msgpack::object& msg) {
    if (!MsgNode::isArray(msg))
        throw EInvalidCast();
    for (std::uint32_t i = 0; i < msg.via.array.size; ++i) {
        auto entry = std::make_unique<TVKX_DVX_Mde_Entry>(m_siLang);
        entry->LoadFromMsgPack(msg.via.array.ptr[i]);
        // Assigning replaces and frees an earlier entry with the same ID, so the last element with
        // that id wins.
        DicMdeEntry[entry->ID] = std::move(entry);
    }
}

TVKX_DVX_MDE_CONFIG::TVKX_DVX_MDE_CONFIG(const LanguageTexts& siLang) : m_siLang(siLang) {
    // The bound is inclusive, so ordinals 0 through LastMenu are all tried.
    for (unsigned i = 0; i <= LastMenu; ++i) {
        const QString name = TVKX_DVX_ENUM_Trans::GetEnumTrans(i, kMenuDeviceType, siLang);
        // A menu without a name gets no item, and LoadFromStream then skips its entries.
        if (name == TVKX_DVX_ENUM_Trans::NotAssigned)
            continue;
        auto item = std::make_unique<TVKX_DVX_Mde_MenuItem>(siLang);
        item->ID = i;
        item->MenuEnumName = name;
        MdeItemDic[i] = std::move(item);
    }
}

bool TVKX_DVX_MDE_CONFIG::LoadFromStream(QIODevice& dataStream) {
    if (!dataStream.seek(0))
        return false;
    TVKX_QMsgPack file;
    file.LoadFromStream(dataStream);
    if (file.Values().empty()) {
        // Nothing parsed from a cut-off file throws; nothing parsed from an empty stream only
        // gives false.
        if (file.Truncated())
            throw EReadError("Unexpected end of the measurement texts");
        return false;
    }
    const msgpack::object& root = file.Values().front();
    if (!MsgNode::isMap(root))
        throw EInvalidCast();
    for (std::uint32_t i = 0; i < root.via.map.size; ++i) {
        const msgpack::object_kv& menu = root.via.map.ptr[i];
        const std::int64_t key = MsgNode::asInteger(menu.key);
        // The range check comes before the narrowing, so a key such as 4294967301 cannot wrap to
        // ordinal 5.
        const auto item =
            key >= 0 && key <= LastMenu ? MdeItemDic.find(std::uint32_t(key)) : MdeItemDic.end();
        if (item != MdeItemDic.end())
            item->second->GetMdeMenuItem(menu.val);
    }
    return true;
}

bool TVKX_DVX_MDE_CONFIG::SaveToStream(QIODevice& dataStream) const {
    try {
        const IMsgPackObject file = TMsgPackObject::Create(mptMap);
        for (const auto& [menu, item] : MdeItemDic) {
            // Menus without entries are left out of the file.
            if (item->DicMdeEntry.empty())
                continue;
            const IMsgPackObject entries = TMsgPackObject::Create(mptArray);
            for (const auto& [id, entry] : item->DicMdeEntry) {
                const IMsgPackObject e = TMsgPackObject::Create(mptArray);
                TMsgPackArray& a = *e->AsArray();
                // The elements are written in the order LoadFromMsgPack reads them, as indices 0
                // to 5.
                a.Add(TMsgPackObject::Create(std::int64_t(entry->ID)));
                a.Add(TMsgPackObject::Create(int(entry->TypEnum)));
                a.Add(TMsgPackObject::Create(!entry->DropAfterMeas));
                a.Add(TMsgPackObject::Create(entry->PrintOut));
                a.Add(TMsgPackObject::Create(entry->PrintLabel));
                // Every other type writes nil, so element 5 always exists; drop-down values kept
                // on other types are not written.
                if (entry->TypEnum == TVKX_DVX_Mde_Entry::TypeDropDown) {
                    const IMsgPackObject values = TMsgPackObject::Create(mptArray);
                    for (const QString& value : entry->DropDownValues)
                        values->AsArray()->Add(TMsgPackObject::Create(value));
                    a.Add(values);
                } else {
                    a.Add(TMsgPackObject::Create());
                }
                entries->AsArray()->Add(e);
            }
            file->AsMap()->PutEx(TMsgPackObject::Create(std::int64_t(menu)), entries);
        }
        file->Write(dataStream);
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote()
            << QStringLiteral("Measurement texts not written: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
}

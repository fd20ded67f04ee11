/*
 * Builds and edits a device configuration through the library's configuration handle, which every
 * method here shares. open() combines an option stream and a device configuration stream into that
 * handle, using ParamFilePath, DeviceType and VersionNo, so those must be set first. Each typed
 * getter checks the key's type in the handle's own index, then copies the library record into a
 * new entry object that the caller owns. Each setter fetches the record afresh and hands it back
 * to the library with the new value. The result goes out as bytes or to ConfigFilePath, and
 * MigrateConfig swaps in a migrated handle and saves it.
 */
#include "TVKX_DVX_Config_Wrapper.h"

#include <stdexcept>

namespace {

// The name logged on entry and exit, e.g. "TVKX_DVX_Config_Wrapper.open".
QString methodName(const char* name) {
    return QStringLiteral("TVKX_DVX_Config_Wrapper.") + QLatin1String(name);
}

// A null library text becomes an empty string rather than a crash in the UTF-8 conversion.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8 != nullptr ? utf8 : "");
}

// Library texts separate lines by LF; the program's controls by CR LF.
QString withCrLf(const char* utf8) {
    // "a\nb" becomes "a\r\nb"; SetConfigKeyString strips the CR again, so a value read and written
    // back unchanged reaches the library as it came.
    return text(utf8).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

// The fields every entry type shares; the record's texts are copied at once.
template <typename Entry, typename Record>
std::unique_ptr<Entry> commonEntry(const Record& record, const TVKX_DVX_Param_Wrapper* paramCon) {
    // OptionName is filled only when a parameter wrapper is given; FindEntry passes none, so its
    // entries keep the default OptionName.
    auto entry = std::make_unique<Entry>();
    entry->Name = text(record.name);
    entry->Key = record.key;
    if (paramCon != nullptr) {
        entry->OptionName = paramCon->GetSoftOptionName(record.option);
    }
    entry->OptionId = record.option;
    entry->Version = std::int32_t(record.version);
    // A null tag array counts as no tags, whatever ntags says.
    for (std::size_t i = 0; record.tags != nullptr && i < record.ntags; ++i) {
        entry->Tags.append(text(record.tags[i]));
    }
    return entry;
}

template <typename Entry, typename Record>
std::unique_ptr<Entry> numericEntry(const Record& record, const TVKX_DVX_Param_Wrapper* paramCon) {
    // Serves the int32, uint32 and float records, which share the min, max, default, value and
    // unit fields.
    auto entry = commonEntry<Entry>(record, paramCon);
    entry->Min = record.min;
    entry->Max = record.max;
    entry->DefaultValue = record.defaultValue;
    entry->Value = record.value;
    entry->UnitName = text(record.unit);
    return entry;
}

std::unique_ptr<TVKX_DVX_ConfigEntry_Bool> boolEntry(const dvx_config_bool_t& record,
                                                     const TVKX_DVX_Param_Wrapper* paramCon) {
    auto entry = commonEntry<TVKX_DVX_ConfigEntry_Bool>(record, paramCon);
    // Any nonzero library value reads as true.
    entry->DefaultValue = record.defaultValue != 0;
    entry->Value = record.value != 0;
    return entry;
}

std::unique_ptr<TVKX_DVX_ConfigEntry_Timestamp> timestampEntry(const dvx_config_timestamp_t& record,
                                                               const TVKX_DVX_Param_Wrapper* paramCon) {
    auto entry = commonEntry<TVKX_DVX_ConfigEntry_Timestamp>(record, paramCon);
    entry->DefaultValue = record.defaultValue;
    // The library's value is in milliseconds and the entry's in seconds, rounded to the nearest:
    // 1499 gives 1, 1500 gives 2 and 2500 gives 2 (halfway goes to the even second).
    // SetConfigKeyTimeStamp multiplies by 1000 on the way back.
    entry->Value = MillisecondsToSeconds(record.value);
    return entry;
}

std::unique_ptr<TVKX_DVX_ConfigEntry_String> stringEntry(const dvx_config_string_t& record,
                                                         const TVKX_DVX_Param_Wrapper* paramCon) {
    auto entry = commonEntry<TVKX_DVX_ConfigEntry_String>(record, paramCon);
    entry->Min = std::int32_t(record.min);
    entry->Max = std::int32_t(record.max);
    entry->DefaultValue = withCrLf(record.defaultValue);
    entry->Value = withCrLf(record.value);
    return entry;
}

std::unique_ptr<TVKX_DVX_ConfigEntry_Enum> enumEntry(const dvx_config_enum_t& record,
                                                     const TVKX_DVX_Param_Wrapper* paramCon) {
    auto entry = commonEntry<TVKX_DVX_ConfigEntry_Enum>(record, paramCon);
    entry->DefaultValue = record.defaultValue;
    entry->Value = record.value;
    entry->EnumName = text(record.enumName);
    entry->EnumVersion = record.enumVersion;
    return entry;
}

// Fetches the entry's record with `get`, then stores the value with `set`; the library's result.
template <typename Record, typename Value>
bool store(dvx_config_handle_t* handle, std::uint32_t key, Record (*get)(dvx_config_handle_t*, std::uint32_t),
           bool (*set)(dvx_config_handle_t*, Record*, Value), Value value) {
    // The record is fetched again on every store, so the set function always receives the
    // library's current record for this key, passed by pointer.
    Record record = get(handle, key);
    return set(handle, &record, value);
}

} // namespace

TVKX_DVX_Config_Wrapper::TVKX_DVX_Config_Wrapper(QObject* parent) : TVKX_DVX_Base(parent) {}

TVKX_DVX_Config_Wrapper::~TVKX_DVX_Config_Wrapper() {
    // Releases the library handle together with the object.
    close();
}

bool TVKX_DVX_Config_Wrapper::open(const QByteArray& optionStream, QByteArray& deviceStream) {
    TVKX_DVX_MethodLog log(*this, methodName("open"));
    // Any handle from an earlier open is released before a new one replaces it.
    close();
    if (deviceStream.isEmpty()) {
        deviceStream = QByteArray(1, char(0x90)); // no configuration yet: every entry takes its default
    }
    if (optionStream.isEmpty()) {
        return false;
    }
    // The stream bytes are copied into library data objects; both objects are closed again right
    // after dvx_config_open, whether or not it succeeded.
    const auto bytes = [](const QByteArray& stream) {
        return dvx_data_create(reinterpret_cast<const std::uint8_t*>(stream.constData()),
                               std::size_t(stream.size()));
    };
    dvx_data_t* option = bytes(optionStream);
    dvx_data_t* config = bytes(deviceStream);
    if (option != nullptr && config != nullptr) {
        m_handle = dvx_config_open(ParamFilePath.constData(), std::uint32_t(DeviceType),
                                   std::uint32_t(VersionNo), option, config);
    }
    dvx_data_close(option);
    dvx_data_close(config);
    // Null here means that a data object could not be made or the library refused to open; close()
    // has already cleared any earlier handle, so the wrapper is then closed.
    if (m_handle == nullptr) {
        LogMessage(QStringLiteral("Handle = nil"), cslError);
        return false;
    }
    return true;
}

void TVKX_DVX_Config_Wrapper::close() {
    TVKX_DVX_MethodLog log(*this, methodName("close"));
    if (m_handle != nullptr) {
        dvx_config_close(m_handle);
        m_handle = nullptr;
    }
}

std::optional<dvx_config_type_t> TVKX_DVX_Config_Wrapper::TypeOf(std::uint32_t key) const {
    // Every getter and setter goes through this lookup via Holds, so the library's get and set
    // functions only ever run on an open handle.
    if (m_handle == nullptr) {
        return std::nullopt;
    }
    // A linear search of the handle's index; with duplicate keys the first one wins.
    for (std::size_t i = 0; m_handle->configs != nullptr && i < m_handle->nconfigs; ++i) {
        if (m_handle->configs[i].key == key) {
            return m_handle->configs[i]._type;
        }
    }
    return std::nullopt;
}

bool TVKX_DVX_Config_Wrapper::Holds(std::uint32_t key, dvx_config_type_t type) const {
    const auto held = TypeOf(key);
    // A missing key (nullopt) never equals a type, so a key that is absent and a key of another
    // type both end here with a logged error.
    if (held != type) {
        LogMessage(QStringLiteral("no entry %1 of type %2").arg(key).arg(int(type)), cslError);
        return false;
    }
    return true;
}

std::unique_ptr<TVKX_DVX_ConfigEntry_Bool>
TVKX_DVX_Config_Wrapper::GetConfigKeyBool(std::uint32_t key, const TVKX_DVX_Param_Wrapper* paramCon) {
    TVKX_DVX_MethodLog log(*this, methodName("GetConfigKeyBool"));
    // Null when the key is absent or of another type; each typed getter follows the same pattern.
    return Holds(key, DVX_CONFIG_TYPE_BOOL) ? boolEntry(dvx_config_get_bool(m_handle, key), paramCon)
                                            : nullptr;
}

std::unique_ptr<TVKX_DVX_ConfigEntry_Int>
TVKX_DVX_Config_Wrapper::GetConfigKeyInt(std::uint32_t key, const TVKX_DVX_Param_Wrapper* paramCon) {
    TVKX_DVX_MethodLog log(*this, methodName("GetConfigKeyInt"));
    return Holds(key, DVX_CONFIG_TYPE_INT32)
               ? numericEntry<TVKX_DVX_ConfigEntry_Int>(dvx_config_get_int32(m_handle, key), paramCon)
               : nullptr;
}

std::unique_ptr<TVKX_DVX_ConfigEntry_Cardinal>
TVKX_DVX_Config_Wrapper::GetConfigKeyCardinal(std::uint32_t key, const TVKX_DVX_Param_Wrapper* paramCon) {
    TVKX_DVX_MethodLog log(*this, methodName("GetConfigKeyCardinal"));
    return Holds(key, DVX_CONFIG_TYPE_UINT32)
               ? numericEntry<TVKX_DVX_ConfigEntry_Cardinal>(dvx_config_get_uint32(m_handle, key), paramCon)
               : nullptr;
}

std::unique_ptr<TVKX_DVX_ConfigEntry_Single>
TVKX_DVX_Config_Wrapper::GetConfigKeySingle(std::uint32_t key, const TVKX_DVX_Param_Wrapper* paramCon) {
    TVKX_DVX_MethodLog log(*this, methodName("GetConfigKeySingle"));
    return Holds(key, DVX_CONFIG_TYPE_FLOAT)
               ? numericEntry<TVKX_DVX_ConfigEntry_Single>(dvx_config_get_float(m_handle, key), paramCon)
               : nullptr;
}

std::unique_ptr<TVKX_DVX_ConfigEntry_Timestamp>
TVKX_DVX_Config_Wrapper::GetConfigKeyTimeStamp(std::uint32_t key, const TVKX_DVX_Param_Wrapper* paramCon) {
    TVKX_DVX_MethodLog log(*this, methodName("GetConfigKeyTimeStamp"));
    return Holds(key, DVX_CONFIG_TYPE_TIMESTAMP)
               ? timestampEntry(dvx_config_get_timestamp(m_handle, key), paramCon)
               : nullptr;
}

std::unique_ptr<TVKX_DVX_ConfigEntry_String>
TVKX_DVX_Config_Wrapper::GetConfigKeyString(std::uint32_t key, const TVKX_DVX_Param_Wrapper* paramCon) {
    TVKX_DVX_MethodLog log(*this, methodName("GetConfigKeyString"));
    return Holds(key, DVX_CONFIG_TYPE_STR) ? stringEntry(dvx_config_get_string(m_handle, key), paramCon)
                                           : nullptr;
}

std::unique_ptr<TVKX_DVX_ConfigEntry_Enum>
TVKX_DVX_Config_Wrapper::GetConfigKeyEnum(std::uint32_t key, const TVKX_DVX_Param_Wrapper* paramCon) {
    TVKX_DVX_MethodLog log(*this, methodName("GetConfigKeyEnum"));
    return Holds(key, DVX_CONFIG_TYPE_ENUM) ? enumEntry(dvx_config_get_enum(m_handle, key), paramCon)
                                            : nullptr;
}

std::unique_ptr<TVKX_DVX_ConfigEntry>
TVKX_DVX_Config_Wrapper::BuildEntry(std::uint32_t key, dvx_config_type_t type,
                                    const TVKX_DVX_Param_Wrapper* paramCon) {
    // Dispatches on the type recorded in the index. Each branch checks the type once more through
    // Holds and logs its own entry and exit.
    switch (type) {
    case DVX_CONFIG_TYPE_BOOL:
        return GetConfigKeyBool(key, paramCon);
    case DVX_CONFIG_TYPE_INT32:
        return GetConfigKeyInt(key, paramCon);
    case DVX_CONFIG_TYPE_UINT32:
        return GetConfigKeyCardinal(key, paramCon);
    case DVX_CONFIG_TYPE_FLOAT:
        return GetConfigKeySingle(key, paramCon);
    case DVX_CONFIG_TYPE_TIMESTAMP:
        return GetConfigKeyTimeStamp(key, paramCon);
    case DVX_CONFIG_TYPE_ENUM:
        return GetConfigKeyEnum(key, paramCon);
    case DVX_CONFIG_TYPE_STR:
        return GetConfigKeyString(key, paramCon);
    }
    // An index type that no case handles gives no entry, and callers skip it.
    return nullptr;
}

TVKX_DVX_Config_Wrapper::EntryMap TVKX_DVX_Config_Wrapper::GetConfigKeys() {
    TVKX_DVX_MethodLog log(*this, methodName("GetConfigKeys"));
    EntryMap entries;
    // On a closed wrapper the map is empty, and no parameter file is opened.
    if (m_handle == nullptr) {
        return entries;
    }
    // A parametrisation of the same file, type and version names the entries' options.
    TVKX_DVX_Param_Wrapper param;
    param.LogEnabled = LogEnabled;
    // The parameter wrapper lives only for this call and is used just to look up option names.
    param.Open(ParamFilePath, std::uint32_t(DeviceType), std::uint32_t(VersionNo));
    for (std::size_t i = 0; m_handle->configs != nullptr && i < m_handle->nconfigs; ++i) {
        auto entry = BuildEntry(m_handle->configs[i].key, m_handle->configs[i]._type, &param);
        if (entry == nullptr) {
            continue;
        }
        // An empty AllowedUser keeps every entry; otherwise only entries tagged with it pass,
        // ignoring case, so "service" keeps an entry tagged "Service".
        if (!AllowedUser.isEmpty() && !entry->Tags.contains(AllowedUser, Qt::CaseInsensitive)) {
            continue;
        }
        // The key is read before the entry is moved into the map; a later entry with the same key
        // replaces the earlier one.
        const std::uint32_t key = entry->Key;
        entries[key] = std::move(entry);
    }
    return entries;
}

template <typename Found>
std::unique_ptr<TVKX_DVX_ConfigEntry> TVKX_DVX_Config_Wrapper::FindEntry(Found&& matches) {
    // Entries are built one by one in index order until one matches, so a lookup costs up to one
    // full build per entry.
    for (std::size_t i = 0; m_handle != nullptr && m_handle->configs != nullptr && i < m_handle->nconfigs;
         ++i) {
        const dvx_config_t& index = m_handle->configs[i];
        if (index._type == DVX_CONFIG_TYPE_ENUM) {
            continue; // enumeration entries are never looked up this way
        }
        // No parameter wrapper is passed, so the returned entry has no option name.
        auto entry = BuildEntry(index.key, index._type, nullptr);
        if (entry != nullptr && matches(*entry)) {
            return entry;
        }
    }
    return nullptr;
}

std::unique_ptr<TVKX_DVX_ConfigEntry> TVKX_DVX_Config_Wrapper::GetConfigByName(const QString& name) {
    TVKX_DVX_MethodLog log(*this, methodName("GetConfigByName"));
    // An exact, case-sensitive comparison of names; the first matching entry is returned.
    return FindEntry([&](const TVKX_DVX_ConfigEntry& entry) { return entry.Name == name; });
}

std::unique_ptr<TVKX_DVX_ConfigEntry> TVKX_DVX_Config_Wrapper::GetConfigByKey(std::uint32_t key) {
    TVKX_DVX_MethodLog log(*this, methodName("GetConfigByKey"));
    return FindEntry([&](const TVKX_DVX_ConfigEntry& entry) { return entry.Key == key; });
}

bool TVKX_DVX_Config_Wrapper::SetConfigKeyBool(std::uint32_t key, bool value) {
    TVKX_DVX_MethodLog log(*this, methodName("SetConfigKeyBool"));
    // The setters return false without calling the library when the key is missing or of another
    // type; otherwise they return the library's set result.
    return Holds(key, DVX_CONFIG_TYPE_BOOL) &&
           store(m_handle, key, dvx_config_get_bool, dvx_config_set_bool, value);
}

bool TVKX_DVX_Config_Wrapper::SetConfigKeyInt(std::uint32_t key, std::int32_t value) {
    TVKX_DVX_MethodLog log(*this, methodName("SetConfigKeyInt"));
    return Holds(key, DVX_CONFIG_TYPE_INT32) &&
           store(m_handle, key, dvx_config_get_int32, dvx_config_set_int32, value);
}

bool TVKX_DVX_Config_Wrapper::SetConfigKeyCardinal(std::uint32_t key, std::uint32_t value) {
    TVKX_DVX_MethodLog log(*this, methodName("SetConfigKeyCardinal"));
    return Holds(key, DVX_CONFIG_TYPE_UINT32) &&
           store(m_handle, key, dvx_config_get_uint32, dvx_config_set_uint32, value);
}

bool TVKX_DVX_Config_Wrapper::SetConfigKeySingle(std::uint32_t key, float value) {
    TVKX_DVX_MethodLog log(*this, methodName("SetConfigKeySingle"));
    return Holds(key, DVX_CONFIG_TYPE_FLOAT) &&
           store(m_handle, key, dvx_config_get_float, dvx_config_set_float, value);
}

bool TVKX_DVX_Config_Wrapper::SetConfigKeyEnum(std::uint32_t key, std::uint32_t value) {
    TVKX_DVX_MethodLog log(*this, methodName("SetConfigKeyEnum"));
    return Holds(key, DVX_CONFIG_TYPE_ENUM) &&
           store(m_handle, key, dvx_config_get_enum, dvx_config_set_enum, value);
}

bool TVKX_DVX_Config_Wrapper::SetConfigKeyString(std::uint32_t key, const QString& value) {
    TVKX_DVX_MethodLog log(*this, methodName("SetConfigKeyString"));
    // The UTF-8 copy outlives the store call, so the pointer passed to the library stays valid for
    // the whole set.
    const QByteArray utf8 = QString(value).remove(QLatin1Char('\r')).toUtf8();
    return Holds(key, DVX_CONFIG_TYPE_STR) &&
           store(m_handle, key, dvx_config_get_string, dvx_config_set_string, utf8.constData());
}

bool TVKX_DVX_Config_Wrapper::SetConfigKeyTimeStamp(std::uint32_t key, std::uint64_t value) {
    TVKX_DVX_MethodLog log(*this, methodName("SetConfigKeyTimeStamp"));
    // Seconds back to the library's milliseconds: 90 becomes 90000.
    return Holds(key, DVX_CONFIG_TYPE_TIMESTAMP) &&
           store(m_handle, key, dvx_config_get_timestamp, dvx_config_set_timestamp, value * 1000);
}

bool TVKX_DVX_Config_Wrapper::SaveConfigToStream(QByteArray& dataStream) {
    TVKX_DVX_MethodLog log(*this, methodName("SaveConfigToStream"));
    // A closed wrapper is handled like a failed save.
    dvx_data_t* data = m_handle != nullptr ? dvx_config_save(m_handle) : nullptr;
    if (data == nullptr) {
        LogMessage(QStringLiteral("PMData = nil"), cslError);
        return false;
    }
    // The caller's stream is cleared only once there is data, so a failed save leaves it
    // untouched.
    dataStream.clear();
    if (data->length > 0) {
        // QByteArray copies the bytes here, so closing the library data afterwards does not affect
        // the stream.
        dataStream = QByteArray(reinterpret_cast<const char*>(data->data), qsizetype(data->length));
    }
    dvx_data_close(data);
    return !dataStream.isEmpty();
}

bool TVKX_DVX_Config_Wrapper::SaveConfig() {
    TVKX_DVX_MethodLog log(*this, methodName("SaveConfig"));
    // A missing path throws, while a closed handle or a failed serialisation only returns false.
    if (ConfigFilePath.isEmpty()) {
        LogMessage(QStringLiteral("Save Config faild!"), cslError);
        throw std::runtime_error("Save Config faild!");
    }
    dvx_data_t* data = m_handle != nullptr ? dvx_config_save(m_handle) : nullptr;
    if (data == nullptr) {
        LogMessage(QStringLiteral("Save Config faild!"), cslError);
        return false;
    }
    // The result is the library's write result for ConfigFilePath.
    const bool saved = dvx_data_save(data, ConfigFilePath.constData());
    dvx_data_close(data);
    return saved;
}

bool TVKX_DVX_Config_Wrapper::MigrateConfig(std::uint32_t newSoftwareVersion,
                                            const QByteArray& deviceCfgPath) {
    TVKX_DVX_MethodLog log(*this, methodName("MigrateConfig"));
    // The path is stored before any check, so even a failed migration leaves it set for a later
    // SaveConfig.
    ConfigFilePath = deviceCfgPath;
    if (m_handle == nullptr) {
        return false;
    }
    // Migration needs the parameter file and the current handle; it yields a new handle and leaves
    // the current one in place.
    dvx_config_handle_t* migrated =
        dvx_config_migrate(ParamFilePath.constData(), m_handle, newSoftwareVersion);
    if (migrated == nullptr) {
        LogMessage(QStringLiteral("migration to version %1 failed").arg(newSoftwareVersion), cslError);
        return false; // the configuration stays as it was
    }
    // The library's migrated handle is independent of the one it came from.
    dvx_config_close(m_handle);
    // The migrated handle is saved to the new path straight away. With an empty deviceCfgPath,
    // SaveConfig throws after the handle has already been replaced.
    m_handle = migrated;
    return SaveConfig();
}

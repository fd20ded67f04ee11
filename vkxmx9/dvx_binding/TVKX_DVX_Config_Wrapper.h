#pragma once

// The configuration of the connected DVX device as the device library builds it from the parametrisation
// file, the device's option file and its configuration file: typed entry objects for the configuration
// frames, typed setters, the configuration file for the device, and migration to another software version.
//
// Every operation checks the handle and, for a key, that the configuration holds it with the type asked for:
// a closed wrapper or an unknown key gives null or false, never a call the library would refuse.

#include "TVKX_DVX_Com.h"
#include "TVKX_DVX_Param_Wrapper.h"

#include <libDVX.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

// One configuration entry; the derived classes carry the values of each type.
class TVKX_DVX_ConfigEntry {
public:
    virtual ~TVKX_DVX_ConfigEntry() = default;
    std::uint32_t Key = 0;
    std::int32_t Version = 0;
    QString Name;
    QStringList Tags;   // in the library's order
    QString OptionName; // name of the software option, filled only when a parametrisation wrapper is given
    std::uint32_t OptionId = 0;
    QString UnitName; // numeric entries only
};

class TVKX_DVX_ConfigEntry_Bool : public TVKX_DVX_ConfigEntry {
public:
    bool DefaultValue = false;
    bool Value = false;
};

class TVKX_DVX_ConfigEntry_Int : public TVKX_DVX_ConfigEntry {
public:
    std::int32_t Max = 0, DefaultValue = 0, Min = 0, Value = 0;
};

class TVKX_DVX_ConfigEntry_Cardinal : public TVKX_DVX_ConfigEntry {
public:
    std::uint32_t Max = 0, DefaultValue = 0, Min = 0, Value = 0;
};

class TVKX_DVX_ConfigEntry_Single : public TVKX_DVX_ConfigEntry {
public:
    float Max = 0, DefaultValue = 0, Min = 0, Value = 0;
};

class TVKX_DVX_ConfigEntry_Timestamp : public TVKX_DVX_ConfigEntry {
public:
    std::uint64_t DefaultValue = 0; // milliseconds, as the library holds it
    std::uint64_t Value = 0;        // seconds
};

class TVKX_DVX_ConfigEntry_Enum : public TVKX_DVX_ConfigEntry {
public:
    std::uint32_t DefaultValue = 0, Value = 0, EnumVersion = 0;
    QString EnumName; // the enumeration that names the values
};

class TVKX_DVX_ConfigEntry_String : public TVKX_DVX_ConfigEntry {
public:
    std::int32_t Max = 0, Min = 0; // length limits
    QString DefaultValue, Value;   // lines separated by CR LF
};

class TVKX_DVX_Config_Wrapper : public TVKX_DVX_Base {
    Q_OBJECT
public:
    using EntryMap = std::map<std::uint32_t, std::unique_ptr<TVKX_DVX_ConfigEntry>>;

    explicit TVKX_DVX_Config_Wrapper(QObject* parent = nullptr);
    ~TVKX_DVX_Config_Wrapper() override;

    // Set before open and GetConfigKeys.
    QByteArray ParamFilePath;
    std::int32_t DeviceType = 0;
    std::int32_t VersionNo = 0;
    QByteArray ConfigFilePath; // the local file SaveConfig writes
    QString AllowedUser;       // tag an entry must carry to be listed by GetConfigKeys; empty lists all

    // Builds the configuration from the option file and the device's configuration file (closing what was
    // open). An empty configuration file becomes an empty MessagePack array (written into deviceStream), so
    // every entry takes its default. False for an empty option file and when the library refuses the inputs.
    bool open(const QByteArray& optionStream, QByteArray& deviceStream);
    void close();
    bool IsOpen() const { return m_handle != nullptr; }

    // A new entry built from the library's record of the key; null when closed or when the configuration
    // holds no entry of that type under the key. With paramCon the entry names its software option.
    std::unique_ptr<TVKX_DVX_ConfigEntry_Bool>
    GetConfigKeyBool(std::uint32_t key, const TVKX_DVX_Param_Wrapper* paramCon = nullptr);
    std::unique_ptr<TVKX_DVX_ConfigEntry_Int>
    GetConfigKeyInt(std::uint32_t key, const TVKX_DVX_Param_Wrapper* paramCon = nullptr);
    std::unique_ptr<TVKX_DVX_ConfigEntry_Cardinal>
    GetConfigKeyCardinal(std::uint32_t key, const TVKX_DVX_Param_Wrapper* paramCon = nullptr);
    std::unique_ptr<TVKX_DVX_ConfigEntry_Single>
    GetConfigKeySingle(std::uint32_t key, const TVKX_DVX_Param_Wrapper* paramCon = nullptr);
    std::unique_ptr<TVKX_DVX_ConfigEntry_Timestamp>
    GetConfigKeyTimeStamp(std::uint32_t key, const TVKX_DVX_Param_Wrapper* paramCon = nullptr);
    std::unique_ptr<TVKX_DVX_ConfigEntry_String>
    GetConfigKeyString(std::uint32_t key, const TVKX_DVX_Param_Wrapper* paramCon = nullptr);
    std::unique_ptr<TVKX_DVX_ConfigEntry_Enum>
    GetConfigKeyEnum(std::uint32_t key, const TVKX_DVX_Param_Wrapper* paramCon = nullptr);

    // Every entry by key, with option names, those without the AllowedUser tag left out; empty when closed.
    EntryMap GetConfigKeys();
    // The first entry (not of an enumeration) with this name (letter case significant) or key; null when
    // none.
    std::unique_ptr<TVKX_DVX_ConfigEntry> GetConfigByName(const QString& name);
    std::unique_ptr<TVKX_DVX_ConfigEntry> GetConfigByKey(std::uint32_t key);

    // Store a value; false when closed, when there is no entry of that type under the key, or when the entry
    // refuses the value (it then keeps its previous one).
    bool SetConfigKeyBool(std::uint32_t key, bool value);
    bool SetConfigKeyInt(std::uint32_t key, std::int32_t value);
    bool SetConfigKeyCardinal(std::uint32_t key, std::uint32_t value);
    bool SetConfigKeySingle(std::uint32_t key, float value);
    bool SetConfigKeyEnum(std::uint32_t key, std::uint32_t value);
    // Carriage returns are removed; the text is passed as UTF-8.
    bool SetConfigKeyString(std::uint32_t key, const QString& value);
    // Whole seconds.
    bool SetConfigKeyTimeStamp(std::uint32_t key, std::uint64_t value);

    // The configuration file for "/sdcard/DEVICE.CFG"; false (stream empty) when there is none.
    bool SaveConfigToStream(QByteArray& dataStream);
    // Writes the configuration file to ConfigFilePath; throws std::runtime_error when that is empty.
    bool SaveConfig();
    // Migrates to the software version and saves to deviceCfgPath. On failure the configuration stays as it
    // was and nothing is saved.
    bool MigrateConfig(std::uint32_t newSoftwareVersion, const QByteArray& deviceCfgPath);

private:
    // The type under which the configuration holds the key, if it holds it.
    std::optional<dvx_config_type_t> TypeOf(std::uint32_t key) const;
    bool Holds(std::uint32_t key, dvx_config_type_t type) const;
    std::unique_ptr<TVKX_DVX_ConfigEntry> BuildEntry(std::uint32_t key, dvx_config_type_t type,
                                                     const TVKX_DVX_Param_Wrapper* paramCon);
    template <typename Found> std::unique_ptr<TVKX_DVX_ConfigEntry> FindEntry(Found&& matches);

    dvx_config_handle_t* m_handle = nullptr;
};

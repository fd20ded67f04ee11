/*
 * Wraps a parameter handle of the dvx_param library. Open gets the handle, copies its hardware
 * options, software options and translations into owned lists, then marks which options the handle
 * allows. Close releases the handle and empties both option lists. SetKeyForLanguage switches a
 * translation on the handle and, when accepted, stores the new configuration in m_saveState
 * through SaveParamConfig. SetParamAdMeasurDes reads channel and measurement-type descriptions
 * from a file and does not use the handle.
 */
#include "TVKX_DVX_Param_Wrapper.h"

#include <algorithm>

namespace {
// Gives each method-log entry the class name as prefix, e.g. "TVKX_DVX_Param_Wrapper.Open".
QString methodName(const char* name) {
    return QStringLiteral("TVKX_DVX_Param_Wrapper.") + QLatin1String(name);
}
} // namespace

// Counts selections instead of keeping a flag: each true adds one, and each false removes one but
// never goes below zero.
void TVKX_DVX_Option::SetSelected(bool selected) {
    if (selected) {
        ++SelectedCount;
    } else if (SelectedCount > 0) {
        --SelectedCount;
    }
}

TVKX_DVX_Param_Wrapper::TVKX_DVX_Param_Wrapper(QObject* parent) : TVKX_DVX_Base(parent) {}

TVKX_DVX_Param_Wrapper::~TVKX_DVX_Param_Wrapper() {
    // Close is only called when open, so the destructor never logs the "already nil" note.
    if (m_handle != nullptr) {
        Close();
    }
}

bool TVKX_DVX_Param_Wrapper::Open(const QByteArray& paramFilePath, std::uint32_t deviceTyp,
                                  std::uint32_t softVersion) {
    TVKX_DVX_MethodLog log(*this, methodName("Open"));
    // A second open replaces the first: its handle is closed and its options are not listed again.
    if (m_handle != nullptr) {
        Close();
    }
    // With the list cleared here, the duplicate check in SetAvailableTranslations only sees
    // entries of this handle; a failed open leaves it empty.
    m_translations.clear();
    m_handle = dvx_param_open(paramFilePath.constData(), deviceTyp, softVersion);
    if (m_handle == nullptr) {
        LogMessage(QStringLiteral("ParamHandle = nil"), cslError);
        return false;
    }
    m_paramFilePath = paramFilePath;
    m_softVersion = softVersion;
    // The option lists must be filled before SetParamAllowedKeys, which only marks options already
    // listed.
    SetAvailableKeys(m_handle->hardwareOptions, m_hardOptions, m_handle->nHardwareOptions);
    SetAvailableKeys(m_handle->softwareOptions, m_softOptions, m_handle->nSoftwareOptions);
    SetAvailableTranslations(m_handle->translations, m_handle->nTranslations);
    SetParamAllowedKeys(m_hardOptions, DVX_PARAM_OPTION_TYPE_HARDWARE);
    SetParamAllowedKeys(m_softOptions, DVX_PARAM_OPTION_TYPE_SOFTWARE);
    return true;
}

bool TVKX_DVX_Param_Wrapper::Close() {
    TVKX_DVX_MethodLog log(*this, methodName("Close"));
    if (m_handle == nullptr) {
        LogMessage(QStringLiteral("ParamHandle already nil!"), cslNote);
        return false;
    }
    dvx_param_close(m_handle);
    m_handle = nullptr;
    m_hardOptions.clear();
    m_softOptions.clear();
    return true;
}

void TVKX_DVX_Param_Wrapper::SetAvailableKeys(const dvx_option_t* options, OptionList& list,
                                              std::size_t count) {
    // A null array counts as empty, and a null name becomes an empty string.
    for (std::size_t i = 0; options != nullptr && i < count; ++i) {
        auto option = std::make_unique<TVKX_DVX_Option>();
        option->Name = QString::fromUtf8(options[i].name != nullptr ? options[i].name : "");
        option->Key = options[i].key;
        option->OptionType = std::int32_t(options[i]._type);
        list.push_back(std::move(option));
    }
}

void TVKX_DVX_Param_Wrapper::SetAvailableTranslations(const dvx_translation_t* translations,
                                                      std::size_t count) {
    for (std::size_t i = 0; translations != nullptr && i < count; ++i) {
        // A repeated id is not listed twice; if the entry already listed is selected, its language
        // is enabled again on the handle.
        const auto same = std::find_if(m_translations.begin(), m_translations.end(),
                                       [&](const auto& t) { return t->ID == translations[i].id; });
        if (same != m_translations.end()) {
            if ((*same)->Selected) {
                SetKeyForLanguage(**same, true);
            }
            continue;
        }
        auto translation = std::make_unique<TVKX_DVX_Translation>();
        translation->ID = translations[i].id;
        translation->Code = QString::fromUtf8(translations[i].code != nullptr ? translations[i].code : "");
        m_translations.push_back(std::move(translation));
    }
}

void TVKX_DVX_Param_Wrapper::SetParamAllowedKeys(OptionList& list, dvx_param_option_type_t type) {
    dvx_option_keys_t* keys = dvx_param_keys_allowed(m_handle, type);
    // Without a key list from the library, every Selectable keeps its value.
    if (keys == nullptr) {
        return;
    }
    const std::uint32_t* first = keys->keys;
    // With a null key array first equals last, so every option becomes unselectable. With keys {3,
    // 7}, an option with key 7 is selectable and one with key 5 is not.
    const std::uint32_t* last = first != nullptr ? first + keys->count : first;
    for (auto& option : list) {
        option->Selectable = std::find(first, last, option->Key) != last;
    }
    dvx_param_keys_close(keys);
}

bool TVKX_DVX_Param_Wrapper::SaveParamConfig() {
    TVKX_DVX_MethodLog log(*this, methodName("SaveParamConfig"));
    // Clearing first means any failed save leaves m_saveState empty, not holding the previous
    // configuration.
    m_saveState.clear();
    if (m_handle == nullptr) {
        LogMessage(QStringLiteral("ParamHandle = nil"), cslError);
        return false;
    }
    dvx_data_t* data = dvx_param_save(m_handle);
    if (data == nullptr) {
        LogMessage(QStringLiteral("Exception: \r\nno option state"), cslError);
        return false;
    }
    // The bytes are copied before dvx_data_close releases the block; an empty block leaves
    // m_saveState empty.
    if (data->length > 0) {
        m_saveState = QByteArray(reinterpret_cast<const char*>(data->data), qsizetype(data->length));
    }
    dvx_data_close(data);
    return true;
}

QString TVKX_DVX_Param_Wrapper::GetSoftOptionName(std::uint32_t key) const {
    for (const auto& option : m_softOptions) {
        if (option->Key == key) {
            return option->Name;
        }
    }
    // An unknown key falls back to its decimal text, e.g. key 42 gives "42".
    return QString::number(key);
}

bool TVKX_DVX_Param_Wrapper::SetKeyForLanguage(TVKX_DVX_Translation& trans, bool select) {
    TVKX_DVX_MethodLog log(*this, methodName("SetKeyForLanguage"));
    if (m_handle == nullptr) {
        return false;
    }
    const bool accepted = dvx_param_translations_enabled(m_handle, trans.ID, select);
    // The save result is not checked; the return value only reports whether the library accepted
    // the change.
    if (accepted) {
        SaveParamConfig();
    }
    return accepted;
}

void TVKX_DVX_Param_Wrapper::SetParamAdMeasurDes(const QByteArray& fileName) {
    TVKX_DVX_MethodLog log(*this, methodName("SetParamAdMeasurDes"));
    // All three tables are emptied first, so a file that cannot be opened leaves them empty.
    m_adDes.clear();
    m_measDes.clear();
    m_measTypes.clear();
    dvx_measur_des_t* des = dvx_measur_des_open(fileName.constData());
    if (des == nullptr) {
        return;
    }
    for (std::size_t i = 0; des->channels != nullptr && i < des->nchannels; ++i) {
        const dvx_measur_des_channel_t& record = des->channels[i];
        TVKX_DVX_Channel channel;
        channel.Id = double(record.id);
        channel.Name = QString::fromUtf8(record.name != nullptr ? record.name : "");
        channel.Channel_Type = std::int32_t(record.type);
        channel.Range_Min = record.range_min;
        channel.Range_Max = record.range_max;
        // A later record with the same id replaces the earlier one.
        auto& table = channel.Channel_Type == AdChannelType ? m_adDes : m_measDes;
        table.insert_or_assign(channel.Id, channel);
    }
    for (std::size_t i = 0; des->types != nullptr && i < des->ntypes; ++i) {
        // A repeated type id keeps the last name read.
        m_measTypes[des->types[i].id] =
            QString::fromUtf8(des->types[i].name != nullptr ? des->types[i].name : "");
    }
    dvx_measur_des_close(des);
}

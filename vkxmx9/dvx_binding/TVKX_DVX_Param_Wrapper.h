#pragma once

// The parametrisation file of the device library for one device type and software version: the hardware and
// software options with the state the option rules give them, the translation languages, the option file of
// the enabled options and the measuring description (channels and measuring types).

#include "TVKX_DVX_Com.h"

#include <libDVX.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// One hardware or software option.
class TVKX_DVX_Option {
public:
    std::uint32_t Key = 0;
    QString Name;
    std::int32_t OptionType = 0; // 1 hardware, 2 software
    bool Selectable = false;     // the option rules allow it for the loaded option state
    std::int32_t SelectedCount = 0;

    // Held by at least one selection.
    bool Selected() const { return SelectedCount > 0; }
    // True adds a selection; false takes one away, never below none.
    void SetSelected(bool selected);
};

// One translation language.
struct TVKX_DVX_Translation {
    std::uint32_t ID = 0;
    QString Code;
    bool Selected = false;
    bool Visible = false;
};

// One measuring channel.
struct TVKX_DVX_Channel {
    double Id = 0;
    QString Name;
    std::int32_t Channel_Type = 0;
    float Range_Min = 0;
    float Range_Max = 0;
    float LastValue = 0; // for the caller's use
};

class TVKX_DVX_Param_Wrapper : public TVKX_DVX_Base {
    Q_OBJECT
public:
    // Channels of this type are AD channels.
    static constexpr std::int32_t AdChannelType = 9;

    using OptionList = std::vector<std::unique_ptr<TVKX_DVX_Option>>;
    using TranslationList = std::vector<std::unique_ptr<TVKX_DVX_Translation>>;

    explicit TVKX_DVX_Param_Wrapper(QObject* parent = nullptr);
    ~TVKX_DVX_Param_Wrapper() override;

    // Loads the file for the device type and version (closing what was open) and fills the option and
    // translation lists; false when the library cannot use the file for them.
    bool Open(const QByteArray& paramFilePath, std::uint32_t deviceTyp, std::uint32_t softVersion);
    // False when nothing was open. The translation list stays until the next Open.
    bool Close();
    bool IsOpen() const { return m_handle != nullptr; }

    const OptionList& HardOptionList() const { return m_hardOptions; }
    const OptionList& SoftOptionList() const { return m_softOptions; }
    OptionList& HardOptionList() { return m_hardOptions; }
    OptionList& SoftOptionList() { return m_softOptions; }
    TranslationList& TranslationsList() { return m_translations; }
    const TranslationList& TranslationsList() const { return m_translations; }

    // Serialises the option state (enabled options, translations, device identity); false on failure.
    bool SaveParamConfig();
    // The option state the last SaveParamConfig serialised.
    const QByteArray& SaveState() const { return m_saveState; }
    // The name of the software option with this key, else the key in decimal digits.
    QString GetSoftOptionName(std::uint32_t key) const;
    // Enables or disables a language in the library and serialises the option state; the library's result.
    bool SetKeyForLanguage(TVKX_DVX_Translation& trans, bool select);

    // Reads the measuring description of a parametrisation file; without one the three tables stay empty.
    void SetParamAdMeasurDes(const QByteArray& fileName);
    std::map<double, TVKX_DVX_Channel>& ParamAdDes() { return m_adDes; }
    std::map<double, TVKX_DVX_Channel>& ParamMeasDes() { return m_measDes; }
    const std::map<std::uint32_t, QString>& ParamMeasTypes() const { return m_measTypes; }

    std::uint32_t softVersion() const { return m_softVersion; }
    const QByteArray& ParamFilePath() const { return m_paramFilePath; }

private:
    static void SetAvailableKeys(const dvx_option_t* options, OptionList& list, std::size_t count);
    void SetAvailableTranslations(const dvx_translation_t* translations, std::size_t count);
    void SetParamAllowedKeys(OptionList& list, dvx_param_option_type_t type);

    dvx_param_handle_t* m_handle = nullptr;
    OptionList m_hardOptions;
    OptionList m_softOptions;
    TranslationList m_translations;
    QByteArray m_saveState;
    std::map<double, TVKX_DVX_Channel> m_adDes;
    std::map<double, TVKX_DVX_Channel> m_measDes;
    std::map<std::uint32_t, QString> m_measTypes;
    std::uint32_t m_softVersion = 0;
    QByteArray m_paramFilePath;
};

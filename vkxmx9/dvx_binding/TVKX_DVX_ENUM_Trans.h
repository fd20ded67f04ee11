#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class LanguageTexts;

// The device enumerations that the device library and the firmware exchange as bare one-byte ordinals.
enum class DvxEnum : std::uint8_t {
    initiator_stateids,
    meas_block,
    meas_ch_cfg,
    actuator,
    dev_mode,
    gpio_state,
    meas_event,
    meas_result,
    menu,
    sense_state,
    meas_header,
    meas_mode,
    meas_phase,
    meas_doc_type,
    evaluations,
    service_item,
    pressure_unit,
    log_phase_ch_cfg,
    sensor_info,
    sensor_ch_info,
    calibration_gas,
    gas,
    pipe_data_elements,
    cal_result_detail,
    calibration_result,
    stat_cnt,
    stat_event,
    testgas_result,
    confined_space_entry_unit_sets,
    ground_air_log_types,
    comp_temperature,
    dev_infos,
    pressure_monitoring_tolerance,
    dry_run_time,
    system_error,
};

// Channel configuration keys of a measurement phase and the states of a sensor channel.
enum dvx_enum_meas_ch_cfg_t : std::uint8_t { MEAS_CH_CFG_MODE = 0, MEAS_CH_CFG_RESOLUTION = 1 };
enum dvx_enum_sense_state_t : std::uint8_t {
    SENSE_STATE_OFF = 0,
    SENSE_STATE_ON = 1,
    SENSE_STATE_ON_RAW = 2
};

// One item of a value list: the display name and the ordinal it stands for.
struct EnumListItem {
    QString text;
    int ordinal;
    bool operator==(const EnumListItem&) const = default;
};

// The program's vocabulary of the device enumerations: the constant name of every ordinal and, through the
// caller's language texts, its display name. Ordinals are taken as one byte (a larger number counts by its
// low 8 bits). Nothing here throws.
class TVKX_DVX_ENUM_Trans {
public:
    // Text shown for a menu that is not one of the device's: a menu ordinal without constant, or any menu of
    // a device type other than the two DVX models.
    static const QString NotAssigned;

    // Constant name of the ordinal, empty when the ordinal has none.
    static QString GetEnumTrans(DvxEnum e, unsigned value);
    static QString GetEnumTrans(dvx_enum_meas_ch_cfg_t value) {
        return GetEnumTrans(DvxEnum::meas_ch_cfg, value);
    }
    static QString GetEnumTrans(dvx_enum_sense_state_t value) {
        return GetEnumTrans(DvxEnum::sense_state, value);
    }

    // Display name of the ordinal: the translated text of its constant, the constant name when there is no
    // text, empty when the ordinal has no constant.
    static QString DisplayName(DvxEnum e, unsigned value, const LanguageTexts& siLang);

    // The name of a measurement result as the lists and the reports show it: the display name of its id in
    // the language of the texts; the name stored with it (in the language of its read) where the id has no
    // text of its own.
    static QString ResultName(std::int64_t resultId, const QString& stored, const LanguageTexts& siLang);

    // The name of a measurement's kind (its menu ordinal) as the details, their chart and the reports show
    // it: the menu's display name in the language of the texts when the name stored with the measurement is
    // that menu's name in one of the program's languages (the one of its read); otherwise the stored name as
    // it is, a name the measurement was given elsewhere.
    static QString MenuName(std::int64_t menu, const QString& stored, const LanguageTexts& siLang);

    // Display name of a menu ordinal on a device of DeviceType; "not assigned" unless the device is one of
    // the two DVX models (100, 110) and the ordinal has a constant.
    static QString GetEnumTrans(unsigned value, int DeviceType, const LanguageTexts& siLang);

    // The value list of the enumeration named strEnum (exactly as the device configuration names it): one
    // item per ordinal of its range in ascending order, empty texts for ordinals without constant, the menu
    // list through the device-type rule. No list for any other name.
    static std::optional<std::vector<EnumListItem>>
    GetEnumValueListByName(int DeviceType, const QString& strEnum, const LanguageTexts& siLang);
};

#pragma once

#include "FieldTypes.h"

#include <QString>
#include <QVariant>

#include <msgpack/object_fwd.hpp>

#include <cstdint>
#include <stdexcept>

class LanguageTexts;

// A result value of a kind its result id does not accept, or a value with no plain value at all (an
// extension).
class ResultFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Types one entry of a measurement's result map by its result id: whether the value's kind is accepted, the
// column type it is stored under, the converted value, the result's display name and its unit. One object is
// reused for every entry of a result block.
class TVKX_DVX_Resultfield {
public:
    explicit TVKX_DVX_Resultfield(const LanguageTexts& siLang) : m_siLang(siLang) {}

    // Sets every property from one map entry, or throws ResultFieldError; ResultID and Name are then already
    // set and the other properties keep what they had. Only the low 8 bits of the key select the typing.
    void SetResultFieldValues(std::int64_t key, const msgpack::object& value);

    std::int64_t ResultID() const { return m_resultId; }
    const QString& Name() const { return m_name; }
    TFieldType ValueType() const { return m_valueType; }
    // The name of the column type: "ftUnknown", "ftString", "ftInteger", "ftFloat", "ftDateTime",
    // "ftLargeint".
    QString ValueTypeName() const;
    const QVariant& value() const { return m_value; }
    const QString& ResultUnit() const { return m_unit; }
    const QString& PhaseName() const { return m_phaseName; }
    void setPhaseName(const QString& name) { m_phaseName = name; }

private:
    const LanguageTexts& m_siLang;
    std::int64_t m_resultId = 0;
    QString m_name;
    TFieldType m_valueType = TFieldType::ftUnknown;
    QVariant m_value;
    QString m_unit;
    QString m_phaseName;
};

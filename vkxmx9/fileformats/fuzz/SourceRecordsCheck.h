#pragma once
// For the address sources' fuzz targets: a reading ends in records or in a refusal that says why, and no
// record is wider than the columns a specification can name.
#include "AddressSources.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

inline void checkRecords(const std::optional<QList<QStringList>>& records, const QString& error) {
    if (!records && error.isEmpty())
        __builtin_trap();
    for (const QStringList& r : records.value_or(QList<QStringList>()))
        if (r.size() > AddressSources::MaxColumns)
            __builtin_trap();
}

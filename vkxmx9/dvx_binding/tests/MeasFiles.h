#pragma once

// The measurement files and measurement-text files of the generator in tests/dvx_meas.

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

inline QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(MX9_DVX_MEAS_FILES "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return f.readAll();
}

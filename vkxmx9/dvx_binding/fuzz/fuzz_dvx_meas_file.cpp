// Feeds arbitrary bytes to the parser of back-to-back MessagePack values (whole and one value at a time, which
// must agree), to the measurement file reader
// (full and header-only) and, as MDE.CFG, to the measurement-text model. Each must give a result or throw one
// of its errors; a full read that succeeds must also succeed header-only with every result in the global
// table; texts that were read must write, and what they write must read and write again to the same bytes.
// Anything else (a crash, a sanitizer report, another exception) is a fault.
#include "LanguageTexts.h"
#include "TVKX_DVX_MDE.h"
#include "TVKX_DVX_MEAS_Import.h"
#include "TVKX_QMsgPack.h"

#include <QBuffer>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

int resultRows(const TVKX_DVX_MEAS& meas) {
    int rows = 0;
    for (const MemTable* t : meas.GetVTResultData())
        rows += t->storedRowCount();
    return rows;
}

QByteArray saved(const TVKX_DVX_MDE_CONFIG& model) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!model.SaveToStream(out))
        __builtin_trap();
    return out.data();
}

} // namespace

// The readers' warnings about cut files and left-out results would flood the fuzzer's output.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    bool parsed = false;
    TVKX_QMsgPack values;
    try {
        values.Parse(bytes);
        parsed = true;
        if (values.Values().size() > size)
            __builtin_trap();
    } catch (const EMsgPackError&) {
    }
    // Reading the values one at a time finds the same values and the same faults.
    try {
        TVKX_QMsgPackSequence sequence;
        sequence.Scan(bytes);
        if (!parsed || sequence.Count() != values.Values().size() || sequence.Truncated() != values.Truncated())
            __builtin_trap();
        for (std::size_t i = 0; i < sequence.Count(); ++i)
            if (sequence.Next().type != values.Values()[i].type)
                __builtin_trap();
    } catch (const EMsgPackError&) {
        if (parsed)
            __builtin_trap();
    }

    TVKX_DVX_MEAS_Import reader;
    bool fullRead = false;
    int fullResults = 0;
    try {
        fullRead = reader.LoadFromBytes(bytes, false);
        fullResults = resultRows(*reader.Meas());
    } catch (const EMsgPackError&) {
    } catch (const EMeasFileError&) {
    } catch (const MemTableError&) {
    }
    try {
        reader.LoadFromBytes(bytes, true);
        if (fullRead && resultRows(*reader.Meas()) != fullResults)
            __builtin_trap();
    } catch (const std::exception&) {
        if (fullRead)
            __builtin_trap();
    }

    static const LanguageTexts german(1);
    TVKX_DVX_MDE_CONFIG model(german);
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    try {
        model.LoadFromStream(file);
    } catch (const EMsgPackError&) {
        return 0;
    }
    const QByteArray written = saved(model);
    TVKX_DVX_MDE_CONFIG again(german);
    QBuffer copy;
    copy.setData(written);
    copy.open(QIODevice::ReadOnly);
    again.LoadFromStream(copy);
    if (saved(again) != written)
        __builtin_trap();
    return 0;
}

#pragma once

// Paradox tables for the address import's tests, written by pxlib (not by the reader under test): the address
// table of the other sources' tests with its texts in a DOS or Windows code page, which the header names.

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <QtEndian>

#include <cstring>
#include <vector>

extern "C" {
#include <paradox.h>
}

namespace dbtest {

// Offsets of the Paradox header: the record count, the field count, the code page; a data block begins with
// the number of the next block.
inline constexpr qsizetype ParadoxRecordsAt = 0x06;
inline constexpr qsizetype ParadoxFieldsAt = 0x21;
inline constexpr qsizetype ParadoxCodePageAt = 0x6a;

// Name, Ort, Besuch (date), Saldo (number), Aktiv (logical), Nr (long); the rows alternate between
// "Müller", "Bad Weiß", 01.03.2024, 1234.5, true, 12 and "Meier "GmbH"", "Köln" with the date and number
// empty.
// The texts are in codePage (a DOS code page such as 850, or a Windows one from 1250).
inline bool writeParadoxTable(const QString& fileName, int rows = 2, quint16 codePage = 850) {
    QFile::remove(fileName);
    pxdoc_t* doc = PX_new();
    if (!doc)
        return false;
    const char* names[] = {"Name", "Ort", "Besuch", "Saldo", "Aktiv", "Nr"};
    const char types[] = {pxfAlpha, pxfAlpha, pxfDate, pxfNumber, pxfLogical, pxfLong};
    const int lengths[] = {30, 30, 4, 8, 1, 4};
    constexpr int Fields = 6;
    // pxlib takes the field descriptions over and frees them with the table.
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * Fields, "fields"));
    for (int f = 0; f < Fields; ++f)
        fields[f] = {PX_strdup(doc, names[f]), types[f], lengths[f], 0};
    if (PX_create_file(doc, fields, Fields, QFile::encodeName(fileName).constData(), pxfFileTypNonIndexDB) <
        0) {
        PX_delete(doc);
        return false;
    }
    QStringEncoder encode(
        (codePage >= 1250 ? "windows-" + QByteArray::number(codePage) : "IBM" + QByteArray::number(codePage))
            .constData());
    if (!encode.isValid()) {
        PX_close(doc);
        PX_delete(doc);
        return false;
    }
    std::vector<QByteArray> texts;
    bool ok = true;
    for (int r = 0; r < rows && ok; ++r) {
        const bool first = r % 2 == 0;
        pxval_t* values[Fields];
        for (pxval_t*& v : values) {
            MAKE_PXVAL(doc, v);
            v->isnull = 0;
        }
        texts.push_back(encode(first ? QStringLiteral("Müller") : QStringLiteral("Meier \"GmbH\"")));
        texts.push_back(encode(first ? QStringLiteral("Bad Weiß") : QStringLiteral("Köln")));
        for (int t = 0; t < 2; ++t) {
            QByteArray& bytes = texts[texts.size() - 2 + size_t(t)];
            values[t]->value.str.val = bytes.data();
            values[t]->value.str.len = int(bytes.size());
        }
        values[2]->isnull = !first;
        values[2]->value.lval = long(QDate(2024, 3, 1).toJulianDay() - 1721425);
        values[3]->value.dval = first ? 1234.5 : -0.25;
        values[4]->value.lval = first ? 1 : 0;
        values[5]->isnull = !first;
        values[5]->value.lval = 12;
        ok = PX_insert_record(doc, values) >= 0;
        for (pxval_t* v : values)
            FREE_PXVAL(doc, v);
    }
    PX_close(doc);
    PX_delete(doc);
    // The code page the texts are in.
    QFile f(fileName);
    if (!ok || !f.open(QIODevice::ReadWrite) || !f.seek(ParadoxCodePageAt))
        return false;
    char number[2];
    qToLittleEndian<quint16>(codePage, number);
    return f.write(number, 2) == 2;
}

// A table's bytes with a little-endian number put at an offset.
template <typename T> QByteArray patched(QByteArray bytes, qsizetype at, T value) {
    qToLittleEndian<T>(value, bytes.data() + at);
    return bytes;
}

} // namespace dbtest

#include "SpssFile.h"

#include "AddressSources.h"
#include "ExportWriterSupport.h"
#include "SourceCells.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QtEndian>

#include <readstat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using namespace SourceCells;

// SPSS keeps dates and times as seconds since the start of the Gregorian calendar.
const QDateTime SpssEpoch(QDate(1582, 10, 14), QTime(0, 0), Qt::UTC);

// The parser reads from the bytes already checked and read, never from the file again.
struct Memory {
    const QByteArray* bytes = nullptr;
    qint64 at = 0;
};

int openMemory(const char*, void*) {
    return 0;
}
int closeMemory(void*) {
    return 0;
}
readstat_off_t seekMemory(readstat_off_t offset, readstat_io_flags_t whence, void* context) {
    auto* m = static_cast<Memory*>(context);
    const qint64 base = whence == READSTAT_SEEK_SET   ? 0
                        : whence == READSTAT_SEEK_CUR ? m->at
                                                      : m->bytes->size();
    if (offset < -base || base + offset > m->bytes->size())
        return -1;
    m->at = base + offset;
    return readstat_off_t(m->at);
}
ssize_t readMemory(void* buffer, size_t bytes, void* context) {
    auto* m = static_cast<Memory*>(context);
    const qint64 n = std::min<qint64>(qint64(bytes), m->bytes->size() - m->at);
    std::memcpy(buffer, m->bytes->constData() + m->at, size_t(n));
    m->at += n;
    return ssize_t(n);
}
readstat_error_t updateMemory(long, readstat_progress_handler, void*, void*) {
    return READSTAT_OK;
}

// The case data a file may unpack to: as much as a byte-compressed file of the largest size read can hold
// (each code byte stands for up to 8 bytes). A zlib-compressed file could unpack to a thousand times its
// size.
constexpr qint64 MaxCaseBytes = 8 * AddressSources::MaxFileBytes;

struct Reading {
    QStringList names;
    QList<QString> formats; // by variable index
    Collector cells;
    bool tooMany = false;
    bool enough = false; // the rows wanted are read
    bool tooLarge = false;
    // Every value read counts against the cell limit, empty ones included (the collector counts only those
    // before a value); every case counts with the width of all its variables, the ones not read included.
    qint64 values = 0;
    qint64 caseWidth = 0;
    qint64 caseBytes = 0;
    int lastCase = -1;
};

int metadataRead(readstat_metadata_t* metadata, void* context) {
    auto* r = static_cast<Reading*>(context);
    // The counts the header claims are checked before a case is read.
    const qint64 variables = readstat_get_var_count(metadata);
    const qint64 cases = readstat_get_row_count(metadata);
    if (variables > 0 && cases > 0 && (cases + 1) * variables > AddressSources::MaxCells) {
        r->tooMany = true;
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

int variableRead(int index, readstat_variable_t* variable, const char*, void* context) {
    auto* r = static_cast<Reading*>(context);
    r->caseWidth += qint64(readstat_variable_get_storage_width(variable));
    if (index < 0 || index >= AddressSources::MaxColumns)
        return READSTAT_HANDLER_SKIP_VARIABLE;
    while (r->names.size() <= index) {
        r->names << QString();
        r->formats << QString();
    }
    r->names[index] = QString::fromUtf8(readstat_variable_get_name(variable));
    const char* format = readstat_variable_get_format(variable);
    r->formats[index] = QString::fromLatin1(format ? format : "").toUpper();
    if (!r->cells.set(0, index, r->names[index])) {
        r->enough = r->cells.enough();
        r->tooMany = !r->enough;
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

QString numberText(double v, const QString& format) {
    if (std::fabs(v) < 1e15) {
        const QDateTime t = SpssEpoch.addMSecs(qint64(std::llround(v * 1000.0)));
        if (format.startsWith(u"DATETIME") || format.startsWith(u"YMDHMS"))
            return dateText(t.date(), t.time());
        for (const char16_t* dateFormat : {u"DATE", u"ADATE", u"EDATE", u"SDATE", u"JDATE"})
            if (format.startsWith(dateFormat))
                return dateText(t.date());
        // A time of day: seconds since midnight, in the form the import's time fields read.
        if (format.startsWith(u"TIME") && v >= 0 && v < 86400)
            return QTime(0, 0).addMSecs(int(std::llround(v * 1000.0))).toString(QStringLiteral("HH:mm:ss"));
    }
    return germanNumber(v);
}

int valueRead(int caseIndex, readstat_variable_t* variable, readstat_value_t value, void* context) {
    auto* r = static_cast<Reading*>(context);
    if (caseIndex != r->lastCase) {
        r->lastCase = caseIndex;
        r->caseBytes += std::max<qint64>(r->caseWidth, 8);
        if (r->caseBytes > MaxCaseBytes) {
            r->tooLarge = true;
            return READSTAT_HANDLER_ABORT;
        }
    }
    if (++r->values > AddressSources::MaxCells) {
        r->tooMany = true;
        return READSTAT_HANDLER_ABORT;
    }
    const int index = readstat_variable_get_index(variable);
    QString shown;
    if (!readstat_value_is_missing(value, variable)) {
        if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
            // SPSS pads a text with spaces to its variable's width: the spaces at its end are that padding
            // (the format cannot tell them from spaces of the text, nor a text of spaces alone from an empty
            // one). Everything before them is kept as the file holds it, leading spaces included.
            const char* s = readstat_string_value(value);
            shown = QString::fromUtf8(s ? s : "");
            qsizetype end = shown.size();
            while (end > 0 && shown[end - 1] == u' ')
                --end;
            shown.truncate(end);
        } else {
            shown = numberText(readstat_double_value(value), r->formats.value(index));
        }
    }
    if (!r->cells.set(qint64(caseIndex) + 1, index, shown)) {
        r->enough = r->cells.enough();
        r->tooMany = !r->enough;
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

// ReadStat keeps some 2.6 KiB for each variable of the dictionary before the first case is read (400 000
// variables took it past the 1 GiB a reader may have, and it crashed): the variables a file may describe are
// bounded well below that (some 85 MiB of ReadStat's), far beyond the 1 000 columns the import reads.
constexpr qint64 MaxVariables = 32'768;

// The variables the dictionary of an SPSS data file describes (a variable record of the continuation type -1
// belongs to the long string before it), walked record by record as the format's public description lays
// them out: the file header (176 bytes, its layout code telling the byte order), then records of variables
// (type 2), value labels (3) and the variables they apply to (4), documents (6) and extensions (7), up to the
// end of the dictionary (999). The walk stops at the first record it does not know or one that runs past the
// file (ReadStat refuses such a file by itself), and as soon as the variables counted pass MaxVariables.
qint64 dictionaryVariables(const QByteArray& bytes) {
    constexpr qsizetype HeaderBytes = 176;
    if (bytes.size() < HeaderBytes || (!bytes.startsWith("$FL2") && !bytes.startsWith("$FL3")))
        return 0;
    const auto* raw = reinterpret_cast<const uchar*>(bytes.constData());
    const qint32 layout = qFromLittleEndian<qint32>(raw + 64);
    const bool swapped = layout != 2 && layout != 3;
    const auto i32 = [&](qsizetype at) {
        return swapped ? qFromBigEndian<qint32>(raw + at) : qFromLittleEndian<qint32>(raw + at);
    };
    const qsizetype size = bytes.size();
    qint64 variables = 0;
    qsizetype at = HeaderBytes;
    // Whether n more bytes are in the file from the walk's position.
    const auto has = [&](qint64 n) { return n >= 0 && n <= size - at; };
    while (has(4) && variables <= MaxVariables) {
        const qint32 type = i32(at);
        if (type == 2) {
            if (!has(32))
                break;
            const qint32 width = i32(at + 4);
            const qint32 labelled = i32(at + 8);
            const qint32 missing = i32(at + 12);
            at += 32;
            if (labelled == 1) {
                if (!has(4) || i32(at) < 0 || !has(4 + (qint64(i32(at)) + 3) / 4 * 4))
                    break;
                at += 4 + (qsizetype(i32(at)) + 3) / 4 * 4;
            }
            if (missing < -3 || missing > 3 || !has(8 * qint64(std::abs(missing))))
                break;
            at += 8 * std::abs(missing);
            if (width != -1)
                ++variables;
        } else if (type == 3) {
            // The labels: an 8-byte value, the label's length in a byte and the label, padded to 8 bytes.
            if (!has(8) || i32(at + 4) < 0)
                break;
            qint64 labels = i32(at + 4);
            at += 8;
            while (labels-- > 0 && has(9)) {
                const qsizetype label = (qsizetype(raw[at + 8]) + 1 + 7) / 8 * 8;
                if (!has(8 + label))
                    return variables;
                at += 8 + label;
            }
            if (labels >= 0)
                break;
        } else if (type == 4 || type == 6) {
            // Variable indexes of 4 bytes, document lines of 80.
            const qint64 unit = type == 4 ? 4 : 80;
            if (!has(8) || i32(at + 4) < 0 || !has(8 + unit * i32(at + 4)))
                break;
            at += 8 + unit * i32(at + 4);
        } else if (type == 7) {
            if (!has(16) || i32(at + 8) < 0 || i32(at + 12) < 0 ||
                !has(16 + qint64(i32(at + 8)) * qint64(i32(at + 12))))
                break;
            at += 16 + qsizetype(qint64(i32(at + 8)) * qint64(i32(at + 12)));
        } else {
            break; // the end of the dictionary (999), or a record ReadStat will refuse
        }
    }
    return variables;
}

} // namespace

namespace SpssFile {

std::optional<QList<QStringList>> read(const QByteArray& bytes, const QString& fileName, QString* error,
                                       qint64 maxRecords) {
    // The variables the dictionary describes are counted before ReadStat reads it.
    if (dictionaryVariables(bytes) > MaxVariables) {
        failed(error, QCoreApplication::translate("AddressImport", "%1 hat mehr als %2 Variablen.")
                          .arg(fileName)
                          .arg(MaxVariables));
        return std::nullopt;
    }
    std::unique_ptr<readstat_parser_t, decltype(&readstat_parser_free)> parser(readstat_parser_init(),
                                                                               readstat_parser_free);
    Memory memory{&bytes, 0};
    readstat_set_open_handler(parser.get(), openMemory);
    readstat_set_close_handler(parser.get(), closeMemory);
    readstat_set_seek_handler(parser.get(), seekMemory);
    readstat_set_read_handler(parser.get(), readMemory);
    readstat_set_update_handler(parser.get(), updateMemory);
    readstat_set_io_ctx(parser.get(), &memory);
    readstat_set_metadata_handler(parser.get(), metadataRead);
    readstat_set_variable_handler(parser.get(), variableRead);
    readstat_set_value_handler(parser.get(), valueRead);
    Reading reading;
    reading.cells = Collector(maxRecords);
    const readstat_error_t result = readstat_parse_sav(parser.get(), "", &reading);
    if (reading.tooMany) {
        failed(error, tooManyCells(fileName));
        return std::nullopt;
    }
    if (reading.tooLarge) {
        failed(error, QCoreApplication::translate("AddressImport", "%1 ist zu groß: entpackt mehr als %2 MB.")
                          .arg(fileName)
                          .arg(MaxCaseBytes >> 20));
        return std::nullopt;
    }
    // Stopped once the rows wanted were read: a success with those rows.
    if (result != READSTAT_OK && !reading.enough) {
        // A file without the data file's signature is of another kind; one with it is damaged.
        failed(error, !bytes.startsWith("$FL2") && !bytes.startsWith("$FL3")
                          ? notThisKind(fileName)
                          : damaged(fileName, QString::fromUtf8(readstat_error_message(result))));
        return std::nullopt;
    }
    QList<QStringList> records = reading.cells.records();
    // The names make the first record even where a variable has no value in any case.
    if (records.isEmpty())
        records << reading.names;
    else
        records.first() = reading.names;
    return records;
}

} // namespace SpssFile

namespace ExportWriters {

namespace {

ssize_t appendBytes(const void* data, size_t length, void* context) {
    static_cast<QByteArray*>(context)->append(static_cast<const char*>(data), qsizetype(length));
    return ssize_t(length);
}

// The longest start of a name that fits the bytes SPSS allows a name in UTF-8, cut between characters.
QString fitted(const QString& name, qsizetype bytes) {
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const qsizetype n = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        if ((out + name.mid(i, n)).toUtf8().size() > bytes)
            break;
        out += name.mid(i, n);
        i += n - 1;
    }
    return out;
}

// SPSS names in a UTF-8 file: letters (of any script), digits and "_", ".", "@", "#", "$", a letter first, at
// most 64 bytes, unique without regard to case and none of the language's reserved words.
QStringList variableNames(const QStringList& columns) {
    static const QSet<QString> reserved = {"ALL", "AND", "BY",  "EQ", "GE", "GT",  "LE",
                                           "LT",  "NE",  "NOT", "OR", "TO", "WITH"};
    constexpr qsizetype Bytes = 64;
    QStringList names;
    QSet<QString> taken;
    for (const QString& caption : columns) {
        QString n =
            fitted(identifier(caption,
                              [](QChar c) {
                                  return c.isLetter() || c.isDigit() || QStringLiteral("_.@#$").contains(c);
                              }),
                   Bytes);
        if (reserved.contains(n.toUpper()))
            n.prepend(u'V');
        QString unique = n;
        for (int k = 2; taken.contains(unique.toUpper()); ++k) {
            const QString number = u'_' + QString::number(k);
            unique = fitted(n, Bytes - number.size()) + number;
        }
        taken.insert(unique.toUpper());
        names << unique;
    }
    return names;
}

// ReadStat names each variable in the file's 8-byte name field after the first 8 bytes of its name, even
// when they cut a character in two, and the segments of a text longer than 255 bytes after the first 5 of
// those and a digit; a reader then renames what is no name or a name twice (VAR001 …) and cannot place the
// long names that refer to them. The file's dictionary is read back here and those short names replaced:
// each cut between characters, unique without regard to case among all of them. False when the dictionary is
// not as written.
bool replaceShortNames(QByteArray& file, const QStringList& names, const QList<qsizetype>& widths) {
    constexpr qsizetype Header = 176;
    const auto i32 = [&file](qsizetype at) { return qFromLittleEndian<qint32>(file.constData() + at); };
    // The short names: the variable's own, then one for each further segment.
    QStringList shortNames;
    QSet<QString> taken;
    const auto unique = [&taken](const QString& stem, qsizetype bytes, const QString& first) {
        QString name = first;
        for (int k = 2; name.isEmpty() || taken.contains(name.toCaseFolded()); ++k) {
            const QString number = u'_' + QString::number(k);
            name = fitted(stem, bytes - number.size()) + number;
        }
        taken.insert(name.toCaseFolded());
        return name;
    };
    QList<int> segments;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString upper = names[i].toUpper();
        shortNames << unique(upper, 8, fitted(upper, 8));
        const int n = widths[i] > 255 ? int((widths[i] + 251) / 252) : 1;
        segments << n;
        const QString stem = fitted(shortNames.last(), 5);
        for (int k = 1; k < n; ++k) {
            const QString suffix = QString::number(k, 36).toUpper();
            shortNames << unique(stem + suffix, 8, stem + suffix);
        }
    }
    // The variable records (type 2): the name field of each that begins a variable or segment (not those
    // that continue one, of type -1).
    qsizetype at = Header;
    qsizetype next = 0;
    while (at + 4 <= file.size() && i32(at) == 2) {
        if (at + 32 > file.size())
            return false;
        const qint32 type = i32(at + 4);
        const bool label = i32(at + 8) != 0;
        const qint32 missing = std::abs(i32(at + 12));
        if (type != -1) {
            if (next >= shortNames.size())
                return false;
            QByteArray name = shortNames[next++].toUtf8();
            name.append(QByteArray(8 - name.size(), ' '));
            file.replace(at + 24, 8, name);
        }
        at += 32;
        if (label) {
            if (at + 4 > file.size())
                return false;
            at += 4 + (qsizetype(i32(at)) + 3) / 4 * 4;
        }
        at += 8 * qsizetype(missing);
    }
    if (next != shortNames.size())
        return false;
    // The long names (7, 13: "SHORT=Long" separated by tabs) and the widths of long texts (7, 14:
    // "SHORT=width" each followed by a zero byte and a tab) name the variables by their short names.
    QString longNames, longTexts;
    for (qsizetype i = 0, first = 0; i < names.size(); first += segments[i], ++i) {
        longNames += (i ? QStringLiteral("\t") : QString()) + shortNames[first] + u'=' + names[i];
        if (widths[i] > 255)
            longTexts += shortNames[first] + u'=' + QString::number(widths[i]).rightJustified(5, u'0') +
                         QStringLiteral("\u0000\t");
    }
    while (at + 16 <= file.size() && i32(at) == 7) {
        const qint32 subtype = i32(at + 4);
        const qsizetype bytes = qsizetype(i32(at + 8)) * i32(at + 12);
        if (bytes < 0 || at + 16 + bytes > file.size())
            return false;
        if (subtype == 13 || subtype == 14) {
            const QByteArray text = (subtype == 13 ? longNames : longTexts).toUtf8();
            QByteArray record(16, '\0');
            qToLittleEndian<qint32>(7, record.data());
            qToLittleEndian<qint32>(subtype, record.data() + 4);
            qToLittleEndian<qint32>(1, record.data() + 8);
            qToLittleEndian<qint32>(qint32(text.size()), record.data() + 12);
            file.replace(at, 16 + bytes, record + text);
            at += 16 + text.size();
        } else {
            at += 16 + bytes;
        }
    }
    // The dictionary ends in its termination record (999).
    return at + 4 <= file.size() && i32(at) == 999;
}

} // namespace

bool sav(const Sheet& s, QByteArray& out, QString* error) {
    constexpr qsizetype MaxTextBytes = 32767;
    enum class Type { Text, Number, Date, Time, DateTime };
    const int count = int(s.columns.size());
    // A column is numeric when all its values are numbers, a date column when all are dates (or all dates and
    // times), a time column when all are times of day; text columns are as wide as their longest value.
    QList<Type> types(count, Type::Text);
    QList<bool> seen(count, false);
    QList<qsizetype> widths(count, 1);
    QList<int> decimals(count, 0);
    QList<bool> inexact(count, false);
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < count; ++c) {
            const QVariant v = s.value(r, c);
            if (!v.isValid() || v.isNull())
                continue;
            const Type t = isNumber(v)                          ? Type::Number
                           : v.typeId() == QMetaType::QDate     ? Type::Date
                           : v.typeId() == QMetaType::QTime     ? Type::Time
                           : v.typeId() == QMetaType::QDateTime ? Type::DateTime
                                                                : Type::Text;
            types[c] = !seen[c] || types[c] == t ? t : Type::Text;
            seen[c] = true;
            // A whole number a double cannot hold makes its column a text column, which keeps its digits.
            if (t == Type::Number && !fitsDouble(v) && !inexact[c]) {
                inexact[c] = true;
                changed(s, Changes::ColumnAsText, r, c);
            }
            widths[c] = std::max(widths[c], s.text(r, c).toUtf8().size());
            // Numbers show as many decimals as the most precise value of the column has, written as briefly
            // as it reads back (123.456, not 123.456000000000003).
            if (t == Type::Number)
                decimals[c] = std::max(decimals[c], decimalsOf(v.toDouble()));
            // A text holds at most 32767 bytes.
            if (t == Type::Text && s.text(r, c).toUtf8().size() > MaxTextBytes) {
                if (error)
                    *error =
                        QCoreApplication::translate(
                            "TfrmDatenModul", "Der Text in Zeile %1, Spalte \"%2\" ist länger als die %3 "
                                              "Bytes, die dieses Format in einer Zelle fasst.")
                            .arg(r + 1)
                            .arg(s.columns[c])
                            .arg(MaxTextBytes);
                return false;
            }
        }
    for (int c = 0; c < count; ++c)
        if (inexact[c])
            types[c] = Type::Text;
    QByteArray bytes;
    std::unique_ptr<readstat_writer_t, decltype(&readstat_writer_free)> writer(readstat_writer_init(),
                                                                               readstat_writer_free);
    readstat_set_data_writer(writer.get(), appendBytes);
    const auto failedWith = [error](readstat_error_t e) {
        if (error)
            *error = QCoreApplication::translate("TfrmDatenModul",
                                                 "Die SPSS-Datei kann nicht geschrieben werden: %1")
                         .arg(QString::fromUtf8(readstat_error_message(e)));
        return false;
    };
    const QStringList names = variableNames(s.columns);
    QList<readstat_variable_t*> variables;
    for (int c = 0; c < count; ++c) {
        // The caption is the variable's label (at most 255 bytes, cut between characters); a name changed
        // is said all the same, since programs show and address variables by their names.
        if (names[c] != s.columns[c] && s.changes)
            s.changes->addName(s.columns[c], names[c]);
        readstat_variable_t* v =
            types[c] == Type::Text
                ? readstat_add_variable(writer.get(), names[c].toUtf8().constData(), READSTAT_TYPE_STRING,
                                        size_t(std::min<qsizetype>(widths[c], 32767)))
                : readstat_add_variable(writer.get(), names[c].toUtf8().constData(), READSTAT_TYPE_DOUBLE, 0);
        if (!v)
            return failedWith(READSTAT_ERROR_MALLOC);
        readstat_variable_set_label(v, fitted(s.columns[c], 255).toUtf8().constData());
        if (types[c] == Type::Date)
            readstat_variable_set_format(v, "DATE11");
        else if (types[c] == Type::Time)
            readstat_variable_set_format(v, "TIME8");
        else if (types[c] == Type::DateTime)
            readstat_variable_set_format(v, "DATETIME20");
        else if (types[c] == Type::Number)
            readstat_variable_set_format(v, QByteArray("F40." + QByteArray::number(decimals[c])).constData());
        variables << v;
    }
    if (const readstat_error_t e = readstat_begin_writing_sav(writer.get(), &bytes, s.rows); e != READSTAT_OK)
        return failedWith(e);
    for (int r = 0; r < s.rows; ++r) {
        if (!step(s, r))
            return cancelled(error);
        readstat_error_t e = readstat_begin_row(writer.get());
        for (int c = 0; c < count && e == READSTAT_OK; ++c) {
            const QVariant v = s.value(r, c);
            if (!v.isValid() || v.isNull())
                e = readstat_insert_missing_value(writer.get(), variables[c]);
            else if (types[c] == Type::Number)
                e = readstat_insert_double_value(writer.get(), variables[c], v.toDouble());
            else if (types[c] == Type::Date)
                e = readstat_insert_double_value(writer.get(), variables[c],
                                                 double(SpssEpoch.date().daysTo(v.toDate())) * 86400.0);
            else if (types[c] == Type::Time)
                // A time of day: the seconds since midnight.
                e = readstat_insert_double_value(writer.get(), variables[c],
                                                 v.toTime().msecsSinceStartOfDay() / 1000.0);
            else if (types[c] == Type::DateTime)
                e = readstat_insert_double_value(
                    writer.get(), variables[c],
                    double(
                        SpssEpoch.msecsTo(QDateTime(v.toDateTime().date(), v.toDateTime().time(), Qt::UTC))) /
                        1000.0);
            else {
                // ReadStat takes a text up to its first zero character: one becomes a blank, said.
                QString t = s.text(r, c);
                if (t.contains(QChar(0))) {
                    changed(s, Changes::BreaksAsBlanks, r, c);
                    t.replace(QChar(0), u' ');
                }
                e = readstat_insert_string_value(writer.get(), variables[c], t.toUtf8().constData());
            }
        }
        if (e == READSTAT_OK)
            e = readstat_end_row(writer.get());
        if (e != READSTAT_OK)
            return failedWith(e);
    }
    if (const readstat_error_t e = readstat_end_writing(writer.get()); e != READSTAT_OK)
        return failedWith(e);
    QList<qsizetype> textWidths;
    for (int c = 0; c < count; ++c)
        textWidths << (types[c] == Type::Text ? std::min(widths[c], MaxTextBytes) : 0);
    if (!replaceShortNames(bytes, names, textWidths))
        return failedWith(READSTAT_ERROR_WRITE);
    out = bytes;
    return true;
}

} // namespace ExportWriters

#include "BiffWorkbook.h"

#include "AddressSources.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <vector>

namespace BiffWorkbook {

namespace {

using namespace SourceCells;

QString text(const char* source) {
    return QCoreApplication::translate("AddressImport", source);
}

constexpr quint16 Bof = 0x0809, Eof = 0x000A, Continue = 0x003C;

// One record of the stream: its type and its data, which lies wholly in the stream.
struct Record {
    quint16 type = 0;
    QByteArrayView data;
    qsizetype next = 0; // where the record after it begins
};

std::optional<Record> recordAt(const QByteArray& stream, qsizetype at) {
    if (at < 0 || at + 4 > stream.size())
        return std::nullopt;
    const auto* b = reinterpret_cast<const uchar*>(stream.constData()) + at;
    const quint16 length = qFromLittleEndian<quint16>(b + 2);
    if (at + 4 + length > stream.size())
        return std::nullopt;
    return Record{qFromLittleEndian<quint16>(b), QByteArrayView(stream.constData() + at + 4, length),
                  at + 4 + length};
}

// The data of a record and of the CONTINUE records right after it; *next: where the record after them begins.
QList<QByteArrayView> withContinues(const QByteArray& stream, const Record& first, qsizetype* next) {
    QList<QByteArrayView> pieces{first.data};
    qsizetype at = first.next;
    for (std::optional<Record> r = recordAt(stream, at); r && r->type == Continue; r = recordAt(stream, at)) {
        pieces << r->data;
        at = r->next;
    }
    *next = at;
    return pieces;
}

// A reading position in a record and its CONTINUE records.
class Pieces {
public:
    explicit Pieces(const QList<QByteArrayView>& pieces, qsizetype start = 0)
        : m_pieces(pieces), m_pos(start) {}

    // n bytes that may go on in the next record as they stand (a text's head, formatting runs, extra data);
    // false when the data ends first.
    bool bytes(qint64 n, uchar* out = nullptr) {
        while (n > 0) {
            if (!nextIfAtEnd())
                return false;
            const qint64 here = std::min<qint64>(n, m_pieces[m_piece].size() - m_pos);
            if (out) {
                std::memcpy(out, m_pieces[m_piece].data() + m_pos, size_t(here));
                out += here;
            }
            m_pos += here;
            n -= here;
        }
        return true;
    }

    // A text of the 8th version: the count of its UTF-16 units, its options byte (bit 0: two bytes a
    // character; bit 2: extra data follows; bit 3: formatting runs follow) with what the options announce,
    // the characters, then the runs and the extra data, skipped. In a record the characters go on in, an
    // options byte comes first again and says how they are stored from there on.
    std::optional<QString> text(bool withExtras) {
        uchar head[3];
        if (!bytes(3, head))
            return std::nullopt;
        qint64 units = qFromLittleEndian<quint16>(head);
        const quint8 options = head[2];
        qint64 runs = 0, extra = 0;
        if (withExtras && (options & 0x08)) {
            uchar n[2];
            if (!bytes(2, n))
                return std::nullopt;
            runs = qFromLittleEndian<quint16>(n);
        }
        if (withExtras && (options & 0x04)) {
            uchar n[4];
            if (!bytes(4, n))
                return std::nullopt;
            extra = qFromLittleEndian<quint32>(n);
        }
        bool wide = options & 0x01;
        std::vector<char16_t> out;
        out.reserve(size_t(units));
        while (units > 0) {
            if (m_piece >= m_pieces.size())
                return std::nullopt;
            const QByteArrayView here = m_pieces[m_piece];
            if (m_pos >= here.size()) {
                // The characters go on in the next record, after its options byte.
                if (++m_piece >= m_pieces.size() || m_pieces[m_piece].isEmpty())
                    return std::nullopt;
                wide = quint8(m_pieces[m_piece][0]) & 0x01;
                m_pos = 1;
                continue;
            }
            const qint64 unit = wide ? 2 : 1;
            const qint64 n = std::min<qint64>(units, (here.size() - m_pos) / unit);
            if (n == 0) {
                m_pos = here.size(); // a lone byte at a record's end holds no character
                continue;
            }
            const auto* b = reinterpret_cast<const uchar*>(here.data()) + m_pos;
            for (qint64 i = 0; i < n; ++i)
                out.push_back(wide ? qFromLittleEndian<quint16>(b + 2 * i) : char16_t(b[i]));
            m_pos += n * unit;
            units -= n;
        }
        if (!bytes(runs * 4 + extra))
            return std::nullopt;
        return QString(reinterpret_cast<const QChar*>(out.data()), qsizetype(out.size()));
    }

private:
    // Moves to the next record when this one is read up; false when there is none.
    bool nextIfAtEnd() {
        while (m_piece < m_pieces.size() && m_pos >= m_pieces[m_piece].size()) {
            ++m_piece;
            m_pos = 0;
        }
        return m_piece < m_pieces.size();
    }

    const QList<QByteArrayView>& m_pieces;
    qsizetype m_piece = 0;
    qsizetype m_pos = 0;
};

// How a cell format shows a number.
enum class Shown : quint8 { Number, Date, Time };

// The built-in formats of dates (14 to 17, 22 with its time) and of times (18 to 21, 45 to 47).
Shown builtIn(quint16 format) {
    if ((format >= 14 && format <= 17) || format == 22)
        return Shown::Date;
    if ((format >= 18 && format <= 21) || (format >= 45 && format <= 47))
        return Shown::Time;
    return Shown::Number;
}

// A format code of the workbook's own: a date when it shows a day or a year, a time when it shows hours or
// seconds only (elapsed hours, minutes or seconds in brackets included); quoted texts, escaped characters,
// bracketed colours and locales, padding and fill characters are no codes.
Shown ofCode(QString code) {
    code = code.toLower();
    static const QRegularExpression elapsed(QStringLiteral("\\[(h+|m+|s+)\\]"));
    static const QRegularExpression literal(QStringLiteral("\"[^\"]*\"|\\\\.|\\[[^\\]]*\\]|_.|\\*."));
    const bool time = code.contains(elapsed);
    code.remove(literal);
    if (code.contains(u'd') || code.contains(u'y'))
        return Shown::Date;
    return time || code.contains(u'h') || code.contains(u's') ? Shown::Time : Shown::Number;
}

quint16 u16(QByteArrayView d, qsizetype at) {
    return qFromLittleEndian<quint16>(d.data() + at);
}

} // namespace

// A number packed into 30 bits: a whole number or the upper bits of a double, maybe a hundredth of it.
double rk(quint32 v) {
    double d = 0;
    if (v & 2) {
        d = double(qint32(v) >> 2);
    } else {
        const quint64 bits = quint64(v & 0xFFFFFFFCu) << 32;
        std::memcpy(&d, &bits, sizeof d);
    }
    return v & 1 ? d / 100 : d;
}

bool isBiff8(const QByteArray& stream) {
    const std::optional<Record> first = recordAt(stream, 0);
    return first && first->type == Bof && first->data.size() >= 4 && u16(first->data, 0) == 0x0600 &&
           u16(first->data, 2) == 0x0005;
}

QStringList sharedStrings(const QList<QByteArrayView>& records) {
    QStringList out;
    if (records.isEmpty() || records[0].size() < 8)
        return out;
    const quint32 count = qFromLittleEndian<quint32>(records[0].data() + 4);
    // Each text takes three bytes at least: the count is bounded by the data before anything is made.
    Pieces p(records, 8);
    for (quint32 i = 0; i < count; ++i) {
        std::optional<QString> t = p.text(true);
        if (!t)
            break;
        out << std::move(*t);
    }
    return out;
}

std::optional<SourceCells::Rows> read(const QByteArray& stream, const QString& fileName, QString* error,
                                      qint64 maxRecords) {
    const auto unreadable = [&] {
        failed(error, damaged(fileName, text("nicht lesbar")));
        return std::nullopt;
    };
    // The globals: the date system, the number formats and the cell formats naming them, where the first
    // worksheet begins, and the shared string table.
    bool from1904 = false;
    QHash<quint16, Shown> formats;
    std::vector<quint16> cellFormats; // the number format of each cell format, in the order written
    qint64 sheet = -1;
    QStringList strings;
    bool stringsRead = false;
    qsizetype at = 0;
    for (std::optional<Record> r = recordAt(stream, at); r && r->type != Eof; r = recordAt(stream, at)) {
        const QByteArrayView d = r->data;
        at = r->next;
        if (r->type == 0x0022 && d.size() >= 2) {
            from1904 = u16(d, 0) == 1;
        } else if (r->type == 0x041E && d.size() >= 5) {
            const QList<QByteArrayView> pieces{d};
            Pieces p(pieces, 2);
            if (const std::optional<QString> code = p.text(false))
                formats.insert(u16(d, 0), ofCode(*code));
        } else if (r->type == 0x00E0 && d.size() >= 4) {
            cellFormats.push_back(u16(d, 2));
        } else if (r->type == 0x0085 && d.size() >= 6 && sheet < 0 && quint8(d[5]) == 0) {
            sheet = qFromLittleEndian<quint32>(d.data());
        } else if (r->type == 0x00FC && !stringsRead) {
            stringsRead = true;
            strings = sharedStrings(withContinues(stream, *r, &at));
        }
    }
    const auto shown = [&](quint16 xf) {
        if (xf >= cellFormats.size())
            return Shown::Number;
        const quint16 format = cellFormats[xf];
        return formats.contains(format) ? formats.value(format) : builtIn(format);
    };
    Collector rows(maxRecords);
    if (sheet < 0)
        return Rows(std::move(rows));
    // Text made from the file: a long text that many cells name is made once for each. The bound leaves room
    // for a workbook of the largest size read holding nothing but distinct texts (one byte a character).
    constexpr qint64 MaxUnits = AddressSources::MaxFileBytes;
    qint64 units = 0;
    bool tooMany = false;
    const auto set = [&](quint32 row, quint32 column, const QString& value) {
        if (!rows.set(row, column, value) && !rows.enough())
            tooMany = true;
    };
    const auto number = [&](quint32 row, quint32 column, quint16 xf, double v) {
        if (!std::isfinite(v))
            return;
        const Shown s = shown(xf);
        // Days since 1 January 1904 are 1462 more since 1900.
        set(row, column,
            s == Shown::Number ? germanNumber(v)
                               : serialText(v + (from1904 && s == Shown::Date ? 1462 : 0), s == Shown::Time));
    };
    // The sheet's own records, up to its end record (a chart inside it has its own begin and end).
    int depth = 0;
    at = sheet;
    for (std::optional<Record> r = recordAt(stream, at); r && !tooMany && !rows.enough();
         r = recordAt(stream, at)) {
        const QByteArrayView d = r->data;
        at = r->next;
        if (r->type == Bof)
            ++depth;
        else if (r->type == Eof && --depth <= 0)
            break;
        if (depth != 1)
            continue;
        const qsizetype length = d.size();
        if (r->type == 0x0203 && length >= 14) {
            number(u16(d, 0), u16(d, 2), u16(d, 4), qFromLittleEndian<double>(d.data() + 6));
        } else if (r->type == 0x027E && length >= 10) {
            number(u16(d, 0), u16(d, 2), u16(d, 4), rk(qFromLittleEndian<quint32>(d.data() + 6)));
        } else if (r->type == 0x00BD && length >= 12) {
            for (qsizetype k = 0; 4 + 6 * (k + 1) <= length - 2; ++k)
                number(u16(d, 0), u16(d, 2) + quint32(k), u16(d, 4 + 6 * k),
                       rk(qFromLittleEndian<quint32>(d.data() + 4 + 6 * k + 2)));
        } else if (r->type == 0x0205 && length >= 8 && d[7] == 0) {
            // A Boolean as the number it stands for; an error value shows nothing.
            set(u16(d, 0), u16(d, 2), QString::number(quint8(d[6]) ? 1 : 0));
        } else if ((r->type == 0x00FD && length >= 10) ||
                   ((r->type == 0x0204 || r->type == 0x00D6) && length >= 9)) {
            QString value;
            if (r->type == 0x00FD) {
                const quint32 index = qFromLittleEndian<quint32>(d.data() + 6);
                // A cell naming a text the table does not hold (or holds cut short): the file is damaged.
                if (index >= quint32(strings.size()))
                    return unreadable();
                value = strings[qsizetype(index)];
            } else {
                // A text of its own, which may go on in CONTINUE records.
                const QList<QByteArrayView> pieces = withContinues(stream, *r, &at);
                Pieces p(pieces, 6);
                const std::optional<QString> t = p.text(false);
                if (!t)
                    return unreadable();
                value = *t;
            }
            units += value.size();
            if (units > MaxUnits) {
                failed(error,
                       text("%1 macht aus seinen Texten mehr als %2 Millionen Zeichen (ein langer Text, "
                            "den viele Zellen nennen).")
                           .arg(fileName)
                           .arg(MaxUnits / 1'000'000));
                return std::nullopt;
            }
            set(u16(d, 0), u16(d, 2), value);
        }
    }
    if (tooMany) {
        failed(error, tooManyCells(fileName));
        return std::nullopt;
    }
    return Rows(std::move(rows));
}

} // namespace BiffWorkbook

#include "DocFile.h"

#include "AddressSources.h"
#include "RegularFile.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <vector>

#include <gsf/gsf-input-memory.h>
#include <wv.h>

namespace {

using namespace SourceCells;

QString text(const char* source) {
    return QCoreApplication::translate("AddressImport", source);
}

// The document's text at most: as many UTF-16 characters as fit the unpacking limit (pieces of the text
// may point at the same bytes again and again).
constexpr qint64 MaxCharacters = AddressSources::MaxUnpackedBytes / 2;
constexpr int MaxTables = 1000;
// Open fields kept apart; deeper ones count as code.
constexpr int MaxFieldDepth = 64;

// Walks the body's tables as libwv hands out the document: a paragraph's properties say whether it lies in
// a table and whether it ends a row, and carry the row's cell edges; the character 7 ends a cell (and, in
// the paragraph that ends a row, the row). A table begins with the first paragraph in a table after one
// outside. table(n) at the start of the n-th table (1-based), cell(row, column, text) for each cell; either
// returning false ends the walk (the rest of the document is passed over).
struct Walk {
    std::function<bool(int)> table;
    std::function<bool(qint64, int, const QString&)> cell;

    bool stopped = false;
    bool tooMuchText = false;
    qint64 characters = 0;
    int tables = 0;
    bool inTable = false;
    bool rowEnd = false; // the paragraph at hand ends a row
    qint64 row = 0;
    int cellIndex = 0; // of the row
    int column = 0;
    QString content;
    // The table's column edges (the edges of all its rows) and the row's cells: their edges, and whether
    // each continues a cell merged across or down.
    std::vector<S16> grid;
    std::vector<S16> edges;
    std::vector<bool> continuation;
    // Per open field: whether its code is still being read (the code is passed over, its result kept).
    std::vector<bool> fields;
    int deepFields = 0;

    void stop() { stopped = true; }

    void paragraph(wvParseStruct* ps, const PAP& pap) {
        if (!pap.fInTable) {
            inTable = false;
            return;
        }
        if (!inTable) {
            inTable = true;
            row = 0;
            cellIndex = 0;
            column = 0;
            content.clear();
            grid.clear();
            // libwv measures the table's rows when it begins.
            for (int i = 0; ps->cellbounds && i < ps->nocellbounds; ++i)
                grid.push_back(ps->cellbounds[i]);
            std::sort(grid.begin(), grid.end());
            grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
            if (++tables > MaxTables || !table(tables))
                return stop();
        }
        rowEnd = pap.fTtp;
        const int cells = std::clamp(int(pap.ptap.itcMac), 0, int(itcMax));
        edges.assign(pap.ptap.rgdxaCenter, pap.ptap.rgdxaCenter + cells + 1);
        continuation.resize(size_t(cells));
        for (int i = 0; i < cells; ++i) {
            const TC& tc = pap.ptap.rgtc[i];
            continuation[size_t(i)] = (tc.fMerged && !tc.fFirstMerged) || (tc.fVertMerge && !tc.fVertRestart);
        }
    }

    // The columns a cell spans: its edges' distance in the table's columns.
    int span(int index) const {
        if (index + 1 >= int(edges.size()))
            return 1;
        const auto left = std::lower_bound(grid.begin(), grid.end(), edges[size_t(index)]);
        const auto right = std::lower_bound(grid.begin(), grid.end(), edges[size_t(index) + 1]);
        if (left == grid.end() || right == grid.end() || *left != edges[size_t(index)] ||
            *right != edges[size_t(index) + 1] || right <= left)
            return 1;
        return int(std::min<std::ptrdiff_t>(right - left, AddressSources::MaxColumns));
    }

    void endCell() {
        if (rowEnd) {
            ++row;
            cellIndex = 0;
            column = 0;
            content.clear();
            return;
        }
        const bool merged = cellIndex < int(continuation.size()) && continuation[size_t(cellIndex)];
        if (!cell(row, column, merged ? QString() : content.trimmed()))
            return stop();
        column = std::min(column + span(cellIndex), AddressSources::MaxColumns);
        cellIndex = std::min(cellIndex + 1, int(itcMax) + 1);
        content.clear();
    }

    bool inFieldCode() const {
        return deepFields > 0 || std::find(fields.begin(), fields.end(), true) != fields.end();
    }

    void character(U16 c) {
        if (stopped)
            return;
        if (++characters > MaxCharacters) {
            tooMuchText = true;
            return stop();
        }
        // Fields: the code between the field's begin and its separator is passed over.
        if (c == 0x13) {
            if (fields.size() < MaxFieldDepth)
                fields.push_back(true);
            else
                ++deepFields;
            return;
        }
        if (c == 0x14 || c == 0x15) {
            if (deepFields > 0) {
                deepFields -= c == 0x15;
            } else if (!fields.empty()) {
                if (c == 0x14)
                    fields.back() = false;
                else
                    fields.pop_back();
            }
            return;
        }
        if (!inTable)
            return;
        if (c == 0x07)
            return endCell();
        if (inFieldCode())
            return;
        if (c == 0x0D) {
            if (!content.isEmpty())
                content += u'\n';
        } else if (c == 0x0B) {
            content += u'\n';
        } else if (c == 0x09) {
            content += u'\t';
        } else if (c == 0x1E) {
            content += u'-'; // a hyphen that does not break
        } else if (c >= 0x20) {
            content += QChar(c);
        }
    }
};

Walk* walkOf(wvParseStruct* ps) {
    return static_cast<Walk*>(ps->userData);
}

int onElement(wvParseStruct* ps, wvTag tag, void* props, int) {
    Walk* w = walkOf(ps);
    if (tag == PARABEGIN && props && !w->stopped)
        w->paragraph(ps, *static_cast<const PAP*>(props));
    return 0;
}

int onCharacter(wvParseStruct* ps, U16 c, U8 chartype, U16 lid) {
    // Characters of 8-bit pieces are in the code page of their language.
    walkOf(ps)->character(chartype ? wvHandleCodePage(c, lid) : c);
    return 0;
}

int onSpecial(wvParseStruct* ps, U16 c, CHP*) {
    // Pictures, footnote marks and other objects hold no text; field marks come here too.
    if (c == 0x13 || c == 0x14 || c == 0x15 || c == 0x07)
        walkOf(ps)->character(c);
    return 0;
}

// Runs the walk over the document; false with *error when libwv cannot read it or it holds too much text.
bool walk(const QByteArray& bytes, const QString& fileName, Walk& w, QString* error) {
    // Word 97 documents (and those of Word 6 and 95 libwv reads) are compound files.
    if (!bytes.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        return failed(error, notThisKind(fileName));
    static const bool initialised = (wvInit(), true);
    (void)initialised;
    GsfInput* input = gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.constData()),
                                           gsf_off_t(bytes.size()), FALSE);
    if (!input)
        return failed(error, notThisKind(fileName));
    wvParseStruct ps{};
    const int ret = wvInitParser_gsf(&ps, input);
    bool ok = true;
    if (ret == 4) {
        ok = failed(error, notThisKind(fileName));
    } else if (ret & 0x8000) {
        // Its text is encrypted with a password.
        ok = failed(error, text("%1 ist mit einem Kennwort verschlüsselt.").arg(fileName));
        wvOLEFree(&ps);
    } else if (ret != 0) {
        ok = failed(error, damaged(fileName, text("libwv kann es nicht lesen (Fehler %1).").arg(ret)));
    } else {
        ps.userData = &w;
        wvSetElementHandler(&ps, onElement);
        wvSetCharHandler(&ps, onCharacter);
        wvSetSpecialCharHandler(&ps, onSpecial);
        wvText(&ps);
        wvOLEFree(&ps);
        if (w.tooMuchText)
            ok = failed(error, tooLarge(fileName));
    }
    g_object_unref(input);
    return ok;
}

} // namespace

namespace DocFile {

std::optional<QStringList> tables(const QByteArray& bytes, const QString& fileName, QString* error) {
    QStringList names;
    Walk w;
    w.table = [&](int n) {
        names << QString::number(n);
        return true;
    };
    w.cell = [](qint64, int, const QString&) { return true; };
    if (!walk(bytes, fileName, w, error))
        return std::nullopt;
    return names;
}

std::optional<Rows> read(const QByteArray& bytes, const QString& fileName, const QString& table,
                         QString* error, qint64 maxRecords) {
    bool ok = false;
    const int wanted = table.isEmpty() ? 1 : table.toInt(&ok);
    if (!table.isEmpty() && (!ok || wanted < 1)) {
        failed(error, noTable(fileName, table));
        return std::nullopt;
    }
    Collector cells(maxRecords);
    bool found = false;
    bool tooMany = false;
    Walk w;
    w.table = [&](int n) {
        found = found || n == wanted;
        return n <= wanted; // the tables after the one wanted are not read
    };
    w.cell = [&](qint64 row, int column, const QString& value) {
        if (w.tables != wanted)
            return true;
        // Past the rows wanted the walk ends as a success.
        tooMany = !cells.set(row, column, value) && !cells.enough();
        return !tooMany && !cells.enough();
    };
    if (!walk(bytes, fileName, w, error))
        return std::nullopt;
    if (tooMany) {
        failed(error, tooManyCells(fileName));
        return std::nullopt;
    }
    if (!found) {
        failed(error, noTable(fileName, table));
        return std::nullopt;
    }
    return Rows(std::move(cells));
}

std::optional<QStringList> tables(const QString& fileName, QString* error) {
    const std::optional<QByteArray> bytes = RegularFile::read(fileName, AddressSources::MaxFileBytes, error);
    if (!bytes)
        return std::nullopt;
    return tables(*bytes, fileName, error);
}

std::optional<Rows> read(const QString& fileName, const QString& table, QString* error, qint64 maxRecords) {
    const std::optional<QByteArray> bytes = RegularFile::read(fileName, AddressSources::MaxFileBytes, error);
    if (!bytes)
        return std::nullopt;
    return read(*bytes, fileName, table, error, maxRecords);
}

} // namespace DocFile

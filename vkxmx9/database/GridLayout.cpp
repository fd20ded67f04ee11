/*
 * Grid appearance logic without a window: a program-wide colour table for colour pickers,
 * conversion of column widths between pixels and characters, the editable list behind grid setup,
 * and JSON layout files. A setup list is built from the grid's columns plus the remaining fields,
 * then edited with move, tick and applyToAll. It is then turned back into columns. Widths are held
 * in characters while editing and in pixels elsewhere.
 */
#include "GridLayout.h"

#include "AtomicFile.h"
#include "AppFolders.h"

#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>

namespace GridColors {
namespace {

// Slots 0–15 hold the basic colours, 16–40 system colours 0–24, and 41–43 three named extras. The
// two custom slots stay 0 until setCustom fills them.
std::array<GridColor, Count> makeTable() {
    std::array<GridColor, Count> t{};
    const std::array<GridColor, 16> basic = {
        gridRgb(0, 0, 0),       gridRgb(128, 0, 0),   gridRgb(0, 128, 0),   gridRgb(128, 128, 0),
        gridRgb(0, 0, 128),     gridRgb(128, 0, 128), gridRgb(0, 128, 128), gridRgb(128, 128, 128),
        gridRgb(192, 192, 192), gridRgb(255, 0, 0),   gridRgb(0, 255, 0),   gridRgb(255, 255, 0),
        gridRgb(0, 0, 255),     gridRgb(255, 0, 255), gridRgb(0, 255, 255), gridRgb(255, 255, 255)};
    std::copy(basic.begin(), basic.end(), t.begin());
    for (int n = 0; n <= 24; ++n)
        t[static_cast<std::size_t>(16 + n)] = gridSystemColor(n);
    t[41] = gridRgb(166, 202, 240); // sky blue
    t[42] = gridRgb(192, 220, 192); // money green
    t[43] = gridRgb(255, 251, 240); // cream
    t[CustomTitle] = 0;
    t[CustomData] = 0;
    return t;
}

// Built once on first use and shared, so a custom colour set anywhere is seen by every later
// entry() call.
std::array<GridColor, Count>& table() {
    static std::array<GridColor, Count> t = makeTable();
    return t;
}

} // namespace

GridColor entry(int index) {
    return index >= 0 && index < Count ? table()[static_cast<std::size_t>(index)] : 0;
}

void setCustom(int index, GridColor color) {
    if (index == CustomTitle || index == CustomData)
        table()[static_cast<std::size_t>(index)] = color;
}

// Searches only the first BoxItems slots. A colour not found maps to 0 rather than -1.
int indexOf(GridColor color) {
    for (int i = 0; i < BoxItems; ++i)
        if (table()[static_cast<std::size_t>(i)] == color)
            return i;
    return 0;
}

// In a data box the CustomTitle item shows the CustomData colour, so one item serves both boxes.
GridColor ofBoxItem(int item, bool dataBox) {
    if (dataBox && item == CustomTitle)
        return entry(CustomData);
    return entry(item);
}

} // namespace GridColors

// One character is zeroWidth − overhang pixels, plus a margin of overhang + 4. With zeroWidth 8
// and overhang 1, 74 pixels give (74 − 5) / 7 = 9, rounded down. A non-positive unit gives 0.
int GridWidthMetrics::charsFromPixels(int pixels) const {
    const int unit = zeroWidth - overhang;
    return unit > 0 ? (pixels - overhang - 4) / unit : 0;
}

// 9 characters give 7 × 9 + 5 = 68 pixels, which convert back to 9, so widths stay stable after
// one round trip.
int GridWidthMetrics::pixelsFromChars(int chars) const {
    return (zeroWidth - overhang) * chars + overhang + 4;
}

QString GridSetupItem::listText() const {
    return fieldName + QStringLiteral("  :  ") + titleCaption;
}

void GridSetupList::build(const QList<GridColumn>& columns, const QList<GridField>& fields,
                          const QStringList& allowed, const Defaults& defaults,
                          const GridWidthMetrics& metrics) {
    m_items.clear();
    auto isAllowed = [&allowed](const QString& name) { return allowed.isEmpty() || allowed.contains(name); };
    // Current columns come first, in grid order, ticked, with pixel widths turned into characters
    // (0 stays 0). Their fieldIndex is the position in columns, so it can skip numbers when
    // columns are filtered out.
    for (int i = 0; i < columns.size(); ++i) {
        const GridColumn& c = columns[i];
        if (!isAllowed(c.fieldName))
            continue;
        GridSetupItem item;
        item.fieldIndex = i;
        item.fieldName = c.fieldName;
        item.titleAlignment = c.titleAlignment;
        item.titleCaption = c.titleCaption;
        item.titleColor = c.titleColor;
        item.titleFont = c.titleFont;
        item.dataAlignment = c.alignment;
        item.dataColor = c.color;
        item.dataFont = c.font;
        item.width = c.width > 0 ? metrics.charsFromPixels(c.width) : 0;
        item.checked = true;
        m_items << item;
    }
    // Each allowed field not yet listed, matched by exact name, is appended unticked with the
    // default colours and fonts. Its displayWidth is taken as characters.
    for (const GridField& f : fields) {
        if (!isAllowed(f.name))
            continue;
        const bool hasEntry = std::any_of(m_items.begin(), m_items.end(),
                                          [&f](const GridSetupItem& it) { return it.fieldName == f.name; });
        if (hasEntry)
            continue;
        GridSetupItem item;
        item.fieldIndex = static_cast<int>(m_items.size());
        item.fieldName = f.name;
        item.titleAlignment = f.alignment;
        item.dataAlignment = f.alignment;
        item.titleCaption = f.displayName;
        item.titleColor = defaults.fixedColor;
        item.titleFont = defaults.formFont;
        item.dataFont = defaults.formFont;
        item.dataColor = defaults.formColor;
        item.width = f.displayWidth;
        item.checked = false;
        m_items << item;
    }
}

// Out-of-range positions and moving an item onto itself do nothing.
void GridSetupList::move(int from, int to) {
    if (from < 0 || from >= m_items.size() || to < 0 || to >= m_items.size() || from == to)
        return;
    m_items.move(from, to);
}

void GridSetupList::tick(TickAction action) {
    for (GridSetupItem& it : m_items) {
        switch (action) {
        case TickAction::TickAll:
            it.checked = true;
            break;
        case TickAction::UntickAll:
            it.checked = false;
            break;
        case TickAction::Invert:
            it.checked = !it.checked;
            break;
        }
    }
}

// Copies alignment, colours, fonts and width to the other ticked items only. Captions, field names
// and ticks stay as they are.
void GridSetupList::applyToAll(int index) {
    if (index < 0 || index >= m_items.size())
        return;
    const GridSetupItem src = m_items[index];
    for (int i = 0; i < m_items.size(); ++i) {
        GridSetupItem& it = m_items[i];
        if (i == index || !it.checked)
            continue;
        it.titleAlignment = src.titleAlignment;
        it.titleColor = src.titleColor;
        it.titleFont = src.titleFont;
        it.dataAlignment = src.dataAlignment;
        it.dataColor = src.dataColor;
        it.dataFont = src.dataFont;
        it.width = src.width;
    }
}

// Only ticked items become columns, in list order, so unticking hides a column and move reorders
// columns.
QList<GridColumn> GridSetupList::columns(const GridWidthMetrics& metrics) const {
    QList<GridColumn> result;
    for (const GridSetupItem& it : m_items) {
        if (!it.checked)
            continue;
        GridColumn c;
        c.fieldName = it.fieldName;
        c.titleAlignment = it.titleAlignment;
        c.titleCaption = it.titleCaption;
        c.titleColor = it.titleColor;
        c.titleFont = it.titleFont;
        c.alignment = it.dataAlignment;
        c.color = it.dataColor;
        c.font = it.dataFont;
        c.width = it.width > 0 ? metrics.pixelsFromChars(it.width) : 0;
        result << c;
    }
    return result;
}

namespace GridLayoutFile {
namespace {

// Load checks this name but never the version.
const QString FormatName = QStringLiteral("MX9 grid layout");
constexpr int FormatVersion = 1;

// System colours are stored as "system:N". Other colours are stored as six lower-case hex digits
// of the low 24 bits, so 0xFF becomes "#0000ff".
QString colorText(GridColor c) {
    if (isGridSystemColor(c))
        return QStringLiteral("system:%1").arg(gridSystemColorIndex(c));
    return QStringLiteral("#%1").arg(c & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

// A missing value, unknown prefix, system index outside 0–24, or hex text not exactly six digits
// gives the fallback.
GridColor colorFromText(const QJsonValue& v, GridColor fallback) {
    const QString s = v.toString();
    bool ok = false;
    if (s.startsWith(QLatin1String("system:"))) {
        const int n = s.mid(7).toInt(&ok);
        return ok && n >= 0 && n <= 24 ? gridSystemColor(n) : fallback;
    }
    if (s.startsWith(u'#') && s.size() == 7) {
        const uint rgb = s.mid(1).toUInt(&ok, 16);
        return ok ? rgb : fallback;
    }
    return fallback;
}

// Missing, non-numeric or out-of-range values give left alignment.
int alignmentFrom(const QJsonValue& v) {
    const int a = v.toInt(GridAlignLeft);
    return a >= GridAlignLeft && a <= GridAlignCenter ? a : GridAlignLeft;
}

} // namespace

bool save(const QString& path, const QList<GridColumn>& columns, QString* error) {
    QJsonArray list;
    for (const GridColumn& c : columns) {
        QJsonObject title;
        title[QStringLiteral("caption")] = c.titleCaption;
        title[QStringLiteral("alignment")] = c.titleAlignment;
        title[QStringLiteral("color")] = colorText(c.titleColor);
        title[QStringLiteral("font")] = c.titleFont;
        QJsonObject col;
        col[QStringLiteral("field")] = c.fieldName;
        col[QStringLiteral("title")] = title;
        col[QStringLiteral("alignment")] = c.alignment;
        col[QStringLiteral("color")] = colorText(c.color);
        col[QStringLiteral("font")] = c.font;
        col[QStringLiteral("width")] = c.width;
        list.append(col);
    }
    QJsonObject root;
    root[QStringLiteral("format")] = FormatName;
    root[QStringLiteral("version")] = FormatVersion;
    root[QStringLiteral("columns")] = list;

    // If the folder cannot be created, error receives the folder path and nothing is written.
    const QString folder = QFileInfo(path).absolutePath();
    if (!AppFolders::makePrivatePath(folder)) {
        if (error)
            *error = folder;
        return false;
    }
    return AtomicFile::write(path, QJsonDocument(root).toJson(QJsonDocument::Indented), error);
}

std::optional<QList<GridColumn>> load(const QString& path, const QStringList& fieldNames) {
    // Layout files are small; anything far larger, or no regular file, is not one of ours.
    const std::optional<QByteArray> bytes = RegularFile::read(path, 4 * 1024 * 1024);
    // No value is returned for an unreadable, irregular or oversized file, invalid JSON, a
    // non-object root, a foreign format, or a non-array columns field.
    if (!bytes)
        return std::nullopt;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != FormatName ||
        !root.value(QStringLiteral("columns")).isArray())
        return std::nullopt;
    QList<GridColumn> columns;
    const GridColumn defaults;
    for (const QJsonValue& v : root.value(QStringLiteral("columns")).toArray()) {
        const QJsonObject col = v.toObject();
        GridColumn c;
        c.fieldName = col.value(QStringLiteral("field")).toString();
        // Drops nameless entries and, given a non-empty fieldNames, fields not in it by
        // case-sensitive match. A layout from another table therefore keeps only matching columns.
        if (c.fieldName.isEmpty() || (!fieldNames.isEmpty() && !fieldNames.contains(c.fieldName)))
            continue;
        const QJsonObject title = col.value(QStringLiteral("title")).toObject();
        // A missing caption becomes the field name, and missing fonts become empty strings.
        c.titleCaption = title.value(QStringLiteral("caption")).toString(c.fieldName);
        c.titleAlignment = alignmentFrom(title.value(QStringLiteral("alignment")));
        c.titleColor = colorFromText(title.value(QStringLiteral("color")), defaults.titleColor);
        c.titleFont = title.value(QStringLiteral("font")).toString();
        c.alignment = alignmentFrom(col.value(QStringLiteral("alignment")));
        c.color = colorFromText(col.value(QStringLiteral("color")), defaults.color);
        c.font = col.value(QStringLiteral("font")).toString();
        // A missing or negative width becomes 0, and widths are capped at 10000 pixels.
        c.width = std::clamp(col.value(QStringLiteral("width")).toInt(0), 0, 10000);
        columns << c;
    }
    // When every column is dropped, the result is still a value: an empty list, unlike a rejected
    // file.
    return columns;
}

} // namespace GridLayoutFile

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>

// Column layouts of the program's data grids: the persistent columns a grid shows, the entry list the column
// set-up dialog edits, and the ".grid" layout files the windows keep in the grid folder. Widget-free: fonts
// are kept as font description texts and colours as GridColor values; the grid widgets turn them into real
// ones.

// Roles of horizontal header data through which a source model describes its fields to a DataGrid.
namespace GridRoles {
constexpr int FieldName = Qt::UserRole + 100;         // the field's name (DisplayRole is its display label)
constexpr int FieldAlignment = Qt::UserRole + 101;    // GridAlignment
constexpr int FieldDisplayWidth = Qt::UserRole + 102; // characters
constexpr int FieldType = Qt::UserRole + 103;         // the field's TFieldType (as int); none: not known
} // namespace GridRoles

// Alignment choices in the order the set-up dialog offers them.
enum GridAlignment : int { GridAlignLeft = 0, GridAlignRight = 1, GridAlignCenter = 2 };

// A colour of a grid title or of grid cells: either an RGB value (0x00RRGGBB) or one of the 25 system colours
// (scroll bar 0 .. info background 24), marked by the top byte. System colours stay symbolic so a layout
// follows the desktop's palette.
using GridColor = quint32;
constexpr GridColor GridSystemColorFlag = 0xFF000000u;
constexpr GridColor gridSystemColor(int n) {
    return GridSystemColorFlag | static_cast<quint32>(n);
}
constexpr bool isGridSystemColor(GridColor c) {
    return (c & 0xFF000000u) == GridSystemColorFlag;
}
constexpr int gridSystemColorIndex(GridColor c) {
    return static_cast<int>(c & 0xFFu);
}
constexpr GridColor gridRgb(int r, int g, int b) {
    return (static_cast<quint32>(r) << 16) | (static_cast<quint32>(g) << 8) | static_cast<quint32>(b);
}

// System colour numbers the grids use.
namespace GridSysColor {
constexpr int Window = 5;
constexpr int WindowText = 8;
constexpr int ButtonFace = 15;
} // namespace GridSysColor

// The colour table of the set-up dialog's two colour boxes: 16 basic colours, the 25 system colours, three
// extra colours and the custom title (44) and data (45) colours. The custom colours are shared by every
// dialog of the process and kept for its whole life.
namespace GridColors {
constexpr int Count = 46;
constexpr int BoxItems = 45;
constexpr int CustomTitle = 44;
constexpr int CustomData = 45;

GridColor entry(int index);
void setCustom(int index, GridColor color); // index CustomTitle or CustomData
// Index of the first of entries 0..44 equal to color; 0 when there is none.
int indexOf(GridColor color);
// Colour an item of a colour box stands for: the last item of the data box is the custom data colour.
GridColor ofBoxItem(int item, bool dataBox);
} // namespace GridColors

// One persistent column of a grid.
struct GridColumn {
    QString fieldName;
    int titleAlignment = GridAlignLeft;
    QString titleCaption;
    GridColor titleColor = gridSystemColor(GridSysColor::ButtonFace);
    QString titleFont; // font description; empty: the grid's font
    int alignment = GridAlignLeft;
    GridColor color = gridSystemColor(GridSysColor::Window);
    QString font;
    int width = 0; // pixels; 0: as the grid computes it

    bool operator==(const GridColumn&) const = default;
};

// A field of the grid's data set as the set-up dialog offers it.
struct GridField {
    QString name;
    int alignment = GridAlignLeft;
    QString displayName;
    int displayWidth = 10; // characters
};

// Converts between column widths in pixels and in characters of the dialog's font: zeroWidth is the width of
// "0", overhang the font's overhang (0 for the fonts we draw with).
struct GridWidthMetrics {
    int zeroWidth = 8;
    int overhang = 0;
    int charsFromPixels(int pixels) const;
    int pixelsFromChars(int chars) const;
};

// One entry of the set-up dialog's list.
struct GridSetupItem {
    int fieldIndex = 0;
    QString fieldName;
    int titleAlignment = GridAlignLeft;
    QString titleCaption;
    GridColor titleColor = 0;
    QString titleFont;
    int dataAlignment = GridAlignLeft;
    GridColor dataColor = 0;
    QString dataFont;
    int width = 0; // characters; 0: leave the width alone
    bool checked = false;

    // Text of the entry in the list: field name, "  :  ", title caption.
    QString listText() const;
};

// The entry list of the set-up dialog and what it does to it.
class GridSetupList {
public:
    // What new entries for fields without a column take.
    struct Defaults {
        GridColor fixedColor = gridSystemColor(GridSysColor::ButtonFace); // the grid's title colour
        QString formFont;                                                 // the dialog's font
        GridColor formColor = gridSystemColor(GridSysColor::ButtonFace);  // the dialog's colour
    };

    // The grid's columns in order (ticked), then the data set's fields that have no column (unticked). A
    // non-empty allowed list restricts both to the names it holds (exact match).
    void build(const QList<GridColumn>& columns, const QList<GridField>& fields, const QStringList& allowed,
               const Defaults& defaults, const GridWidthMetrics& metrics);

    QList<GridSetupItem>& items() { return m_items; }
    const QList<GridSetupItem>& items() const { return m_items; }

    // Moves an entry to another position (its tick goes with it).
    void move(int from, int to);
    enum class TickAction { TickAll = 0, UntickAll = 1, Invert = 2 };
    void tick(TickAction action);
    // Copies alignments, colours, fonts and width of one entry to every other ticked entry.
    void applyToAll(int index);

    // Columns for the ticked entries in list order.
    QList<GridColumn> columns(const GridWidthMetrics& metrics) const;

private:
    QList<GridSetupItem> m_items;
};

// ".grid" layout files (JSON of our own). Loading keeps only columns whose field is one of fieldNames (when
// that list is not empty); a file that is missing or cannot be read as a layout gives no value, so the grid
// keeps its default columns.
namespace GridLayoutFile {
bool save(const QString& path, const QList<GridColumn>& columns, QString* error = nullptr);
std::optional<QList<GridColumn>> load(const QString& path, const QStringList& fieldNames);
} // namespace GridLayoutFile

/*
 * Tests grid column setup and layout files. The GridSetupList tests turn grid columns and table
 * fields into a tickable, reorderable list and back into columns. GridColors is checked for its
 * palette and reverse lookup, and GridLayoutFile for JSON save and load. The helpers make columns
 * whose title differs from the field name and fields with recognizable labels and widths, so each
 * test can tell where a value came from.
 */
#include "GridLayout.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The title is the field name plus " title", so tests can tell a column's title from a field's
// display label. The width defaults to 0.
GridColumn column(const QString& field, int width = 0) {
    GridColumn c;
    c.fieldName = field;
    c.titleCaption = field + QStringLiteral(" title");
    c.width = width;
    return c;
}

// Every field is right-aligned, labelled "Label <name>" and 12 wide. Values copied from field
// definitions are therefore easy to spot.
QList<GridField> fields(const QStringList& names) {
    QList<GridField> list;
    for (const QString& n : names)
        list << GridField{n, GridAlignRight, QStringLiteral("Label ") + n, 12};
    return list;
}

// Ticked items are marked with + and unticked items with -, so ticking and order compare as a
// single string list.
QStringList names(const QList<GridSetupItem>& items) {
    QStringList l;
    for (const GridSetupItem& i : items)
        l << i.fieldName + (i.checked ? QStringLiteral("+") : QStringLiteral("-"));
    return l;
}

QStringList names(const QList<GridColumn>& cols) {
    QStringList l;
    for (const GridColumn& c : cols)
        l << c.fieldName;
    return l;
}

// With these metrics, 100 pixels give (100 - 0 - 4) / 6 = 16 characters, and 16 characters give 16
// * 6 + 4 = 100 pixels back.
const GridWidthMetrics SixPixelZero{6, 0};

} // namespace

TEST(GridSetupList, ColumnsFirstThenUnshownFieldsAndReorderedResult) {
    GridSetupList list;
    // Existing columns come first, ticked, in column order. Fields without a column follow,
    // unticked, and take their index, label, width and alignment from the field definition.
    list.build({column("A"), column("B"), column("C")}, fields({"A", "B", "C", "D"}), {}, {}, SixPixelZero);
    EXPECT_EQ(names(list.items()), QStringList({"A+", "B+", "C+", "D-"}));
    const GridSetupItem& d = list.items()[3];
    EXPECT_EQ(d.fieldIndex, 3);
    EXPECT_EQ(d.titleCaption, QStringLiteral("Label D"));
    EXPECT_EQ(d.width, 12);
    EXPECT_EQ(d.dataAlignment, GridAlignRight);

    list.items()[3].checked = true;
    // After D is ticked, moving it from index 3 to 0 puts it first. columns() returns only ticked
    // items, in list order.
    list.move(3, 0);
    EXPECT_EQ(names(list.columns(SixPixelZero)), QStringList({"D", "A", "B", "C"}));

    // Unticking B drops its column; the next run lists B after the columns, unticked, under its display name.
    list.items()[2].checked = false;
    const QList<GridColumn> cols = list.columns(SixPixelZero);
    EXPECT_EQ(names(cols), QStringList({"D", "A", "C"}));
    GridSetupList again;
    again.build(cols, fields({"A", "B", "C", "D"}), {}, {}, SixPixelZero);
    EXPECT_EQ(names(again.items()), QStringList({"D+", "A+", "C+", "B-"}));
    EXPECT_EQ(again.items()[3].titleCaption, QStringLiteral("Label B"));
}

// Setup items hold widths in characters and columns hold them in pixels. A width of 0 stays 0 in
// both directions.
TEST(GridSetupList, WidthsConvertBetweenPixelsAndCharacters) {
    EXPECT_EQ(SixPixelZero.charsFromPixels(100), 16);
    EXPECT_EQ(SixPixelZero.pixelsFromChars(16), 100);
    const GridWidthMetrics withOverhang{8, 2};
    EXPECT_EQ(withOverhang.charsFromPixels(100), 15); // (100 - 2 - 4) / 6
    // The reverse is 15 * 6 + 2 + 4 = 96, so the 100 pixels do not survive the round trip exactly.
    EXPECT_EQ(withOverhang.pixelsFromChars(15), 96);

    GridSetupList list;
    list.build({column("A", 100), column("B", 0)}, {}, {}, {}, SixPixelZero);
    EXPECT_EQ(list.items()[0].width, 16);
    EXPECT_EQ(list.items()[1].width, 0);
    const QList<GridColumn> cols = list.columns(SixPixelZero);
    EXPECT_EQ(cols[0].width, 100);
    EXPECT_EQ(cols[1].width, 0); // left to the grid
}

TEST(GridSetupList, AllowedFieldsRestrictColumnsAndFields) {
    GridSetupList list;
    // Only fields in the allowed list survive. Name stays ticked when it is a column and comes
    // back unticked when it is only a field.
    list.build({column("ID"), column("Name")}, fields({"ID", "Name", "City"}), {QStringLiteral("Name")}, {},
               SixPixelZero);
    EXPECT_EQ(names(list.items()), QStringList({"Name+"}));
    list.build({column("ID")}, fields({"ID", "Name"}), {QStringLiteral("Name")}, {}, SixPixelZero);
    EXPECT_EQ(names(list.items()), QStringList({"Name-"}));
}

TEST(GridSetupList, ApplyToAllReachesOnlyOtherTickedEntries) {
    GridSetupList list;
    // Without fields, the list holds just the three columns, all ticked.
    list.build({column("A"), column("B"), column("C")}, {}, {}, {}, SixPixelZero);
    GridSetupItem& a = list.items()[0];
    a.titleAlignment = GridAlignCenter;
    a.titleColor = gridRgb(1, 2, 3);
    a.titleFont = QStringLiteral("Serif,12");
    a.dataAlignment = GridAlignRight;
    a.dataColor = gridRgb(4, 5, 6);
    a.dataFont = QStringLiteral("Mono,9");
    a.width = 7;
    list.items()[2].checked = false;

    // Alignment, colour, font and width are copied from item 0 to the other ticked items. The
    // field name and title caption are not copied.
    list.applyToAll(0);
    const GridSetupItem& b = list.items()[1];
    EXPECT_EQ(b.fieldName, QStringLiteral("B"));
    EXPECT_EQ(b.titleCaption, QStringLiteral("B title"));
    EXPECT_EQ(b.titleAlignment, GridAlignCenter);
    EXPECT_EQ(b.titleColor, gridRgb(1, 2, 3));
    EXPECT_EQ(b.titleFont, QStringLiteral("Serif,12"));
    EXPECT_EQ(b.dataAlignment, GridAlignRight);
    EXPECT_EQ(b.dataColor, gridRgb(4, 5, 6));
    EXPECT_EQ(b.dataFont, QStringLiteral("Mono,9"));
    EXPECT_EQ(b.width, 7);
    EXPECT_EQ(list.items()[2].width, 0); // unticked: untouched
    EXPECT_EQ(list.items()[2].titleColor, column("C").titleColor);

    // With the selected entry the only ticked one nothing changes.
    GridSetupList single;
    single.build({column("A"), column("B"), column("C")}, {}, {}, {}, SixPixelZero);
    single.items()[0].width = 9;
    single.items()[1].checked = false;
    single.items()[2].checked = false;
    const QList<GridSetupItem> before = single.items();
    single.applyToAll(0);
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(single.items()[i].width, before[i].width);
}

// The list starts as A ticked and B, C unticked. Invert flips each item, and the other two actions
// set every item.
TEST(GridSetupList, TickActions) {
    GridSetupList list;
    list.build({column("A")}, fields({"A", "B", "C"}), {}, {}, SixPixelZero);
    list.tick(GridSetupList::TickAction::Invert);
    EXPECT_EQ(names(list.items()), QStringList({"A-", "B+", "C+"}));
    list.tick(GridSetupList::TickAction::UntickAll);
    EXPECT_EQ(names(list.items()), QStringList({"A-", "B-", "C-"}));
    list.tick(GridSetupList::TickAction::TickAll);
    EXPECT_EQ(names(list.items()), QStringList({"A+", "B+", "C+"}));
}

TEST(GridColors, TableAndLookup) {
    // Indices 0 to 15 are fixed RGB entries. From 16, entry i is the system colour i - 16, up to
    // 40, and entry 42 is an RGB colour again.
    EXPECT_EQ(GridColors::entry(0), gridRgb(0, 0, 0));
    EXPECT_EQ(GridColors::entry(9), gridRgb(255, 0, 0));
    EXPECT_EQ(GridColors::entry(15), gridRgb(255, 255, 255));
    EXPECT_EQ(GridColors::entry(16), gridSystemColor(0));
    EXPECT_EQ(GridColors::entry(16 + GridSysColor::ButtonFace), gridSystemColor(GridSysColor::ButtonFace));
    EXPECT_EQ(GridColors::entry(40), gridSystemColor(24));
    EXPECT_EQ(GridColors::entry(42), gridRgb(192, 220, 192));

    EXPECT_EQ(GridColors::indexOf(gridRgb(0, 0, 128)), 4);
    EXPECT_EQ(GridColors::indexOf(gridSystemColor(GridSysColor::Window)), 21);
    // setCustom is called on the class, so both custom colours stay set for the rest of the run.
    GridColors::setCustom(GridColors::CustomTitle, gridRgb(1, 1, 1));
    GridColors::setCustom(GridColors::CustomData, gridRgb(2, 2, 2));
    EXPECT_EQ(GridColors::indexOf(gridRgb(1, 1, 1)), GridColors::CustomTitle);
    // Not in the table: the first item (black). The custom data colour is no item of the search.
    EXPECT_EQ(GridColors::indexOf(gridRgb(2, 2, 2)), 0);
    EXPECT_EQ(GridColors::indexOf(gridRgb(3, 4, 5)), 0);
    // The flag selects the custom data colour for the custom item; without it the custom title
    // colour is returned.
    EXPECT_EQ(GridColors::ofBoxItem(GridColors::CustomTitle, true), gridRgb(2, 2, 2));
    EXPECT_EQ(GridColors::ofBoxItem(GridColors::CustomTitle, false), gridRgb(1, 1, 1));
}

TEST(GridLayoutFile, RoundTripKeepsEveryPropertyAndDropsUnknownFields) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Grids/Adressen.grid"); // the folder is made on save
    GridColumn a = column("Name", 120);
    a.titleAlignment = GridAlignCenter;
    a.titleColor = gridRgb(0x12, 0x34, 0x56);
    a.titleFont = QStringLiteral("DejaVu Sans,11,-1,5,700,0,0,0,0,0,0,0,0,0,0,1");
    a.alignment = GridAlignRight;
    a.color = gridSystemColor(GridSysColor::ButtonFace);
    a.font = QStringLiteral("DejaVu Serif,9,-1,5,400,0,0,0,0,0,0,0,0,0,0,1");
    a.titleCaption = QStringLiteral("Straße \"Nr.\"");
    const GridColumn gone = column("Telefax");
    const GridColumn b = column("City");
    // Telefax is saved but is missing from the field list given to load. ID is in that list but
    // has no saved column.
    ASSERT_TRUE(GridLayoutFile::save(path, {a, gone, b}));

    const auto loaded =
        GridLayoutFile::load(path, {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("City")});
    ASSERT_TRUE(loaded.has_value());
    // Only saved columns whose field is in the given list come back, in saved order. Every
    // property survives, including quotes and ß in the caption.
    ASSERT_EQ(loaded->size(), 2);
    EXPECT_EQ((*loaded)[0], a);
    EXPECT_EQ((*loaded)[1], b);
}

TEST(GridLayoutFile, UnreadableFilesAreIgnored) {
    QTemporaryDir dir;
    auto write = [&dir](const QByteArray& bytes) {
        const QString p = dir.path() + QStringLiteral("/x.grid");
        QFile f(p);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return p;
    };
    // A missing file gives no value instead of an empty list, so callers can tell "nothing stored"
    // from "no columns".
    EXPECT_FALSE(GridLayoutFile::load(dir.path() + QStringLiteral("/missing.grid"), {}).has_value());
    // An old binary column stream, broken JSON, JSON of another kind.
    for (const QByteArray& bytes :
         {QByteArray("TPF0\x0bTDBGridColumns\x00\x01", 20), QByteArray("{\"format\":"), QByteArray("[1,2,3]"),
          QByteArray("{\"columns\":[]}"), QByteArray("{\"format\":\"MX9 grid layout\",\"columns\":{}}")})
        EXPECT_FALSE(GridLayoutFile::load(write(bytes), {}).has_value()) << bytes.toStdString();

    // Bad values inside a readable file fall back to defaults; unknown keys are dropped.
    const auto cols =
        GridLayoutFile::load(write("{\"format\":\"MX9 grid layout\",\"version\":7,\"extra\":1,\"columns\":["
                                   "{\"field\":\"Name\",\"alignment\":9,\"color\":\"teal\",\"width\":-5,"
                                   "\"title\":{\"color\":\"system:99\"},"
                                   "\"unknown\":true},{\"alignment\":1},\"x\"]}"),
                             {});
    // The entry without a field and the non-object "x" are dropped, which leaves one column. Each
    // bad value takes its default: alignment 9 becomes left, "teal" and "system:99" become the
    // default colours, and -5 becomes width 0. The title caption falls back to the field name.
    ASSERT_TRUE(cols.has_value());
    ASSERT_EQ(cols->size(), 1);
    const GridColumn defaults;
    EXPECT_EQ((*cols)[0].fieldName, QStringLiteral("Name"));
    EXPECT_EQ((*cols)[0].titleCaption, QStringLiteral("Name"));
    EXPECT_EQ((*cols)[0].alignment, GridAlignLeft);
    EXPECT_EQ((*cols)[0].color, defaults.color);
    EXPECT_EQ((*cols)[0].titleColor, defaults.titleColor);
    EXPECT_EQ((*cols)[0].width, 0);
}

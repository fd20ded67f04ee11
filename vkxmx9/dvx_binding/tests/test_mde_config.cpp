// The measurement texts of MDE.CFG: the generator's files (tests/dvx_meas, written with python3-msgpack in
// the device's order) read into the model and written back byte for byte; edits, and files the model refuses.
#include "LanguageTexts.h"
#include "MeasFiles.h"
#include "MsgPack.h"
#include "TVKX_DVX_MDE.h"

#include <QBuffer>

#include <msgpack.hpp>

#include <gtest/gtest.h>

namespace {

const LanguageTexts& german() {
    static const LanguageTexts texts(1);
    return texts;
}

void load(TVKX_DVX_MDE_CONFIG& model, const QByteArray& bytes) {
    QBuffer stream;
    stream.setData(bytes);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    stream.seek(stream.size()); // the model reads from the start whatever the position
    model.LoadFromStream(stream);
}

QByteArray save(const TVKX_DVX_MDE_CONFIG& model) {
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    EXPECT_TRUE(model.SaveToStream(stream));
    return stream.data();
}

} // namespace

TEST(MeasurementTexts, RoundTripIsByteExact) {
    struct Case {
        const char* file;
        const char* written;
    };
    const Case cases[] = {
        {"mde_one_text.cfg", "mde_one_text.cfg"},
        {"mde_two_menus.cfg", "mde_two_menus.cfg"}, // menu 33 before menu 5
        {"mde_unassigned_and_empty.cfg", "mde_one_text.cfg"},
    };
    for (const Case& c : cases) {
        TVKX_DVX_MDE_CONFIG model(german());
        load(model, fixture(c.file));
        EXPECT_EQ(save(model).toHex(' '), fixture(c.written).toHex(' ')) << c.file;
    }
}

TEST(MeasurementTexts, ReadsEntriesIntoTheAssignedMenus) {
    TVKX_DVX_MDE_CONFIG model(german());
    EXPECT_EQ(model.MdeItemDic.size(), 50u); // 54 menus, 4 of them not assigned
    EXPECT_FALSE(model.MdeItemDic.count(20));
    EXPECT_EQ(model.MdeItemDic.at(7)->MenuEnumName, "Gebrauchsfähigkeit Express");

    load(model, fixture("mde_two_menus.cfg"));
    const TVKX_DVX_Mde_Entry& text = *model.MdeItemDic.at(33)->DicMdeEntry.at(1);
    EXPECT_EQ(text.TypName(), "Text");
    EXPECT_TRUE(text.DropAfterMeas);
    EXPECT_FALSE(text.PrintOut);
    EXPECT_EQ(text.PrintLabel, "Name");
    EXPECT_TRUE(text.DropDownValues.isEmpty());
    const TVKX_DVX_Mde_Entry& list = *model.MdeItemDic.at(5)->DicMdeEntry.at(2);
    EXPECT_EQ(list.TypName(), "Drop-down-Liste");
    EXPECT_FALSE(list.DropAfterMeas);
    EXPECT_TRUE(list.PrintOut);
    EXPECT_EQ(list.DropDownValues, (QStringList{"A", "B"}));

    // A second file adds to the model; an entry with the same id replaces the one there.
    load(model, fixture("mde_one_text.cfg"));
    EXPECT_EQ(model.MdeItemDic.at(3)->DicMdeEntry.size(), 1u);
    EXPECT_EQ(model.MdeItemDic.at(33)->DicMdeEntry.size(), 1u);

    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    EXPECT_FALSE(model.LoadFromStream(empty));
    EXPECT_EQ(model.MdeItemDic.at(5)->DicMdeEntry.size(), 1u);
}

TEST(MeasurementTexts, EditsAreWrittenAsTheDeviceReadsThem) {
    TVKX_DVX_MDE_CONFIG model(german());
    load(model, fixture("mde_two_menus.cfg"));
    // A menu whose last text is deleted is left out; values only travel with drop-down lists.
    model.MdeItemDic.at(33)->DicMdeEntry.clear();
    TVKX_DVX_Mde_Entry& list = *model.MdeItemDic.at(5)->DicMdeEntry.at(2);
    list.DropDownValues.append("C");
    auto text = std::make_unique<TVKX_DVX_Mde_Entry>(german());
    text->ID = 300;
    text->TypEnum = TVKX_DVX_Mde_Entry::TypeText;
    text->PrintLabel = QStringLiteral("Prüfer");
    text->DropDownValues = {QStringLiteral("ignored")};
    model.MdeItemDic.at(5)->DicMdeEntry[300] = std::move(text);

    const QByteArray written = save(model);
    const msgpack::object_handle h = msgpack::unpack(written.constData(), std::size_t(written.size()));
    std::map<int, std::vector<std::tuple<unsigned, int, bool, bool, std::string, msgpack::object>>> file;
    h.get().convert(file);
    ASSERT_EQ(file.size(), 1u);
    const auto& entries = file.at(5);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(std::get<0>(entries[0]), 2u);
    EXPECT_EQ(std::get<5>(entries[0]).as<std::vector<std::string>>(),
              (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(std::get<0>(entries[1]), 300u);
    EXPECT_EQ(std::get<1>(entries[1]), 1);
    EXPECT_TRUE(std::get<2>(entries[1])); // kept after the measurement
    EXPECT_EQ(std::get<4>(entries[1]), "Prüfer");
    EXPECT_TRUE(std::get<5>(entries[1]).is_nil());
}

TEST(MeasurementTexts, RefusesFilesOfAnotherShape) {
    struct Case {
        const char* bytes;
        const char* what;
    };
    const Case cases[] = {
        {"8103919501c3c2c2a14c", "List index out of bounds (5)"}, // an entry of five items
        {"9101", "Invalid cast"},                                 // no map
        {"81039196a17801c3c2a14cc0", "Invalid cast"},             // an id that is text
        {"810391960101c3c2a14ca178", "Invalid cast"},             // drop-down values that are text
        {"810391960101c3c2a54c61", "Unexpected end of the measurement texts"},
    };
    for (const Case& c : cases) {
        TVKX_DVX_MDE_CONFIG model(german());
        QBuffer stream;
        stream.setData(QByteArray::fromHex(c.bytes));
        stream.open(QIODevice::ReadOnly);
        try {
            model.LoadFromStream(stream);
            ADD_FAILURE() << c.bytes << " was read";
        } catch (const EMsgPackError& e) {
            EXPECT_STREQ(e.what(), c.what) << c.bytes;
        }
    }
}

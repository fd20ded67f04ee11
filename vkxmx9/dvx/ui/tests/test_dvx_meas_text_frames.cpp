// The measurement-text frames of the DVX page against the device simulator.
#include "DeviceFrameFixture.h"

using namespace devicetest;

namespace {

// One entry of a menu as the tests describe it; the third and sixth slots of the file are derived
// from it by mdeFile rather than stored as given.
struct MdeEntry {
    int id;
    int type;
    // Packed inverted into the file's third slot, so "Kunde" (true here) is written as false, and
    // the list frame's third column then shows "yes" for it.
    bool dropAfterMeas;
    bool print;
    const char* label;
    QStringList values;
};

// An MDE.CFG as the device writes it: menu ordinal -> [[id, type, keep, print, label, values or nil], ...].
QByteArray mdeFile(const QList<std::pair<int, QList<MdeEntry>>>& menus) {
    // The map's size is the number of menus; one array of six-slot arrays follows per menu
    // ordinal.
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> p(buffer);
    p.pack_map(std::uint32_t(menus.size()));
    for (const auto& [menu, entries] : menus) {
        p.pack(menu);
        p.pack_array(std::uint32_t(entries.size()));
        for (const MdeEntry& e : entries) {
            p.pack_array(6);
            p.pack(e.id);
            p.pack(e.type);
            p.pack(!e.dropAfterMeas);
            p.pack(e.print);
            p.pack(std::string(e.label));
            // Only type 4 entries get a values array, even an empty one; every other type gets
            // nil, whatever values it was given.
            if (e.type == 4) {
                p.pack_array(std::uint32_t(e.values.size()));
                for (const QString& v : e.values)
                    p.pack(v.toStdString());
            } else {
                p.pack_nil();
            }
        }
    }
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

// Path of the measurement-text file in the simulated device; the same key serves dev.file,
// dev.setFile and dev.writes.
const QByteArray MdeCfg = "/sdcard/MDE.CFG";

// Menu 6 is written with ids 10, 2, 1, out of order, so the listing test can see the frame sort
// entries by id within a menu.
QByteArray standardMde() {
    return mdeFile(
        {{6,
          {{10, 1, true, false, "Kunde", {}},
           {2, 4, false, true, "Farbe", {"rot", "grün, hell", "sehr \"blau\""}},
           {1, 2, false, false, "Dicht", {}}}},
         {8, {{1, 1, false, false, "A", {}}, {2, 1, false, false, "B", {}}, {7, 3, false, true, "C", {}}}},
         {45, {{3, 1, false, false, "Einzeln", {}}}}});
}

// The group header the frame is expected to show for a menu ordinal, translated with the same 100
// the fixtures are built with.
QString menuName(int menu) {
    const LanguageTexts texts;
    return TVKX_DVX_ENUM_Trans::GetEnumTrans(unsigned(menu), 100, texts);
}

// Per group of the list: its header, then "id|label|keep|print|values" per entry.
QStringList listed(const QTreeWidget* list) {
    QStringList rows;
    for (int g = 0; g < list->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = list->topLevelItem(g);
        rows << group->text(0);
        for (int i = 0; i < group->childCount(); ++i) {
            const QTreeWidgetItem* item = group->child(i);
            rows << QStringList({item->text(0), item->text(1),
                                 item->data(2, Qt::AccessibleTextRole).toString(),
                                 item->data(3, Qt::AccessibleTextRole).toString(), item->text(4)})
                        .join(u'|');
        }
    }
    return rows;
}

// Selects by position in the shown, sorted list, not by entry id; indices are not checked.
void select(QTreeWidget* list, int group, int child) {
    list->setCurrentItem(list->topLevelItem(group)->child(child));
}

} // namespace

TEST(DvxMeasTextFrames, ListGroupsByMenuOrdersByIdAndDeletesFromTheDevice) {
    DeviceFixture dev(100, {{MdeCfg, standardMde()}});
    TFrm_DVXMeasText list(*dev.f.dm, QStringLiteral("Mobile Datenerfassung"), nullptr);
    init(list);
    EXPECT_FALSE(list.Panel1->isHidden());
    // Groups follow menu order 6, 8, 45 and entries sort by id; values are comma-joined with
    // quoting, e.g. "grün, hell" is quoted for its comma and "sehr "blau"" has its inner quotes
    // doubled.
    EXPECT_EQ(listed(list.LvMDE), QStringList({menuName(6), "1|Dicht|no|no|",
                                               "2|Farbe|no|yes|rot,\"grün, hell\",\"sehr \"\"blau\"\"\"",
                                               "10|Kunde|yes|no|", menuName(8), "1|A|no|no|", "2|B|no|no|",
                                               "7|C|no|yes|", menuName(45), "3|Einzeln|no|no|"}));

    // No answer: nothing deleted. Yes: the entry leaves the device's file.
    select(list.LvMDE, 0, 1);
    // The confirmation question is answered no; the device file must stay byte-identical.
    dev.f.ui.answers = {false};
    list.buDelete->click();
    EXPECT_EQ(dev.file(MdeCfg), standardMde());
    dev.f.ui.answers = {true};
    list.buDelete->click();
    EXPECT_EQ(dev.f.ui.questions.last(),
              QStringLiteral("Wollen Sie diesen Eintrag wirklich vom Gerät löschen?"));
    EXPECT_EQ(dev.f.ui.messages, QStringList{"Vorgang abgeschlossen!"});
    // The rewritten file keeps menu 6 in the listed id order (1, then 10), not in its original
    // order.
    EXPECT_EQ(
        dev.file(MdeCfg),
        mdeFile(
            {{6, {{1, 2, false, false, "Dicht", {}}, {10, 1, true, false, "Kunde", {}}}},
             {8,
              {{1, 1, false, false, "A", {}}, {2, 1, false, false, "B", {}}, {7, 3, false, true, "C", {}}}},
             {45, {{3, 1, false, false, "Einzeln", {}}}}}));
    // The last entry of a menu: its group goes too.
    select(list.LvMDE, 2, 0);
    dev.f.ui.answers = {true};
    list.buDelete->click();
    EXPECT_EQ(list.LvMDE->topLevelItemCount(), 2);
    EXPECT_FALSE(dev.file(MdeCfg).contains("Einzeln"));

    // A refused write: the message, and the list shows what the device holds.
    const QByteArray held = dev.file(MdeCfg);
    // The simulator is set to refuse the next write through its control channel; the test stops if
    // the command is not accepted.
    ASSERT_EQ(dev.sim.control("raw w c2"), "ok");
    dev.f.ui.messages.clear();
    // Entry A of menu 8, which still has three entries afterwards because the refused write leaves
    // the list reloaded from the device.
    select(list.LvMDE, 1, 0);
    dev.f.ui.answers = {true};
    list.buDelete->click();
    EXPECT_EQ(dev.f.ui.messages, QStringList{"Datei konnte nicht übertragen werden!"});
    EXPECT_EQ(list.LvMDE->topLevelItem(1)->childCount(), 3);
    EXPECT_EQ(dev.file(MdeCfg), held);
}

TEST(DvxMeasTextFrames, ExportImportRoundTripAndUnreadableImportsRefused) {
    DeviceFixture dev(100, {{MdeCfg, standardMde()}});
    TFrm_DVXMeasText list(*dev.f.dm, QStringLiteral("Mobile Datenerfassung"), nullptr);
    init(list);
    const QString folder = dev.f.root.root();
    dev.f.ui.saveName = folder + QStringLiteral("/Texte.MDE");
    // The export must be the device file's exact bytes, with no conversion.
    list.btExMDE->click();
    EXPECT_EQ(dbtest::fileBytes(dev.f.ui.saveName), standardMde());

    // The device's texts change; importing the export brings back its file byte for byte.
    dev.setFile(MdeCfg, mdeFile({{7, {{1, 1, false, false, "Anders", {}}}}}));
    dev.f.ui.openName = dev.f.ui.saveName;
    list.btImpMDE->click();
    const QString back = folder + QStringLiteral("/device.MDE");
    QFile out(back);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(dev.file(MdeCfg));
    out.close();
    // The device file is written out and compared with cmp, whose exit status 0 means identical
    // bytes.
    EXPECT_EQ(QProcess::execute(QStringLiteral("cmp"), {dev.f.ui.saveName, back}), 0);
    // Three groups again, as in the exported file, instead of the one menu 7 group.
    EXPECT_EQ(list.LvMDE->topLevelItemCount(), 3);

    // Files that are no measurement texts never reach the device.
    const QByteArray notTexts[] = {QByteArray("Kunde;Farbe\r\n"), QByteArray("\x93\x01\x02\x03", 4),
                                   QByteArray("\x81\x06\x91\x93\x01\x01", 6), QByteArray()};
    // Each unreadable input, the last one empty, must produce the message and neither change the
    // file nor add a write.
    for (const QByteArray& bytes : notTexts) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        QFile bad(folder + QStringLiteral("/bad.MDE"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(bytes);
        bad.close();
        dev.f.ui.openName = bad.fileName();
        dev.f.ui.messages.clear();
        // Counting writes before the import proves no write was even attempted, not merely that
        // the content ended up equal.
        const int writes = dev.writes(MdeCfg.constData());
        list.btImpMDE->click();
        EXPECT_EQ(dev.f.ui.messages,
                  QStringList{"Die Datei ist keine Datenaustauschdatei der mobilen Datenerfassung!"});
        EXPECT_EQ(dev.writes(MdeCfg.constData()), writes);
        EXPECT_EQ(dev.file(MdeCfg), standardMde());
    }
}

TEST(DvxMeasTextFrames, AddAndEditEntries) {
    DeviceFixture dev(100, {{MdeCfg, standardMde()}});
    auto list =
        std::make_unique<TFrm_DVXMeasText>(*dev.f.dm, QStringLiteral("Mobile Datenerfassung"), nullptr);
    init(*list);
    // The add frame takes the list frame's model; resetting the list afterwards checks that this
    // model outlives the frame that made it.
    TFrm_DVXAddMeasText add(*dev.f.dm, list->MDE(), QStringLiteral("Texte hinzufügen"), nullptr);
    init(add);
    // The list frame goes; its model stays with the add frame.
    list.reset();
    // Offered menus in the model's order, none chosen.
    QStringList menus;
    // Menus are read from item data, so the check is independent of the translated captions.
    for (int i = 0; i < add.cobMenuItem->count(); ++i)
        menus << QString::number(add.cobMenuItem->itemData(i).toUInt());
    EXPECT_EQ(menus, QStringList({"6", "7", "8", "9", "10", "11", "12", "16", "30", "31", "32", "33", "34",
                                  "45", "46", "48", "49"}));
    EXPECT_EQ(add.cobMenuItem->currentIndex(), -1);

    // Validation, in the order of the checks.
    add.buSave->click();
    EXPECT_EQ(dev.f.ui.messages.last(), QStringLiteral("Sie müssen zuerst einen Menüeintrag auswählen!"));
    // Id proposals: the largest id + 1, 1 for a menu without entries.
    const struct {
        int menu;
        const char* id;
    } proposals[] = {{8, "8"}, {7, "1"}, {6, "11"}};
    // Menu 8 holds ids 1, 2, 7, giving 8; menu 7 has none, giving 1; menu 6 holds 1, 2, 10, giving
    // 11 and stays selected for the save below.
    for (const auto& p : proposals) {
        add.cobMenuItem->setCurrentIndex(add.cobMenuItem->findData(p.menu));
        EXPECT_EQ(add.lbID->text(), QLatin1String(p.id)) << p.menu;
    }
    add.buSave->click();
    EXPECT_EQ(dev.f.ui.messages.last(), QStringLiteral("Sie müssen zuerst eine Bezeichnung eintragen!"));

    // A signature has no flags.
    add.cbSave->setChecked(true);
    // Choosing a signature unchecks the keep flag and disables both flags and the value field.
    add.cobTypes->setCurrentIndex(TFrm_DVXAddMeasText::Signatur);
    EXPECT_FALSE(add.cbSave->isChecked());
    EXPECT_FALSE(add.cbSave->isEnabled());
    EXPECT_FALSE(add.cbPrint->isEnabled());
    EXPECT_FALSE(add.edDropDownValue->isEnabled());
    // A drop-down list: values refused without regard to case; Enter adds.
    add.cobTypes->setCurrentIndex(TFrm_DVXAddMeasText::Drop_Down);
    EXPECT_TRUE(add.cbSave->isEnabled());
    EXPECT_TRUE(add.edDropDownValue->isEnabled());
    add.edName->setText(QStringLiteral("Zustand"));
    add.buSave->click();
    EXPECT_EQ(dev.f.ui.messages.last(),
              QStringLiteral("Sie müssen zuerst Einträge zur Drop-down-Liste hinzufügen!"));
    add.edDropDownValue->setText(QStringLiteral("Gut"));
    add.buAdd->click();
    dev.f.ui.messages.clear();
    // "GUT" matches the stored "Gut" regardless of case; the rejected text stays in the field for
    // correction.
    add.edDropDownValue->setText(QStringLiteral("GUT"));
    add.buAdd->click();
    EXPECT_EQ(dev.f.ui.messages, QStringList{"Der Eintrag befindet sich schon in der Auflistung!"});
    EXPECT_EQ(add.edDropDownValue->text(), QStringLiteral("GUT"));
    add.edDropDownValue->setText(QStringLiteral("schlecht, sehr"));
    // Return in the value field adds "schlecht, sehr" like the add button, bringing the list to
    // two values.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(add.edDropDownValue, &enter);
    EXPECT_EQ(add.lboxDropDown->count(), 2);
    add.cbPrint->setChecked(true);
    add.buSave->click();
    quint32 menuId = 0;
    quint32 entryId = 0;
    // The menu stays 6, but the entry id is 0 because no entry is selected after adding.
    add.GetMenuItemIds(menuId, entryId);
    EXPECT_EQ(menuId, 6u);
    EXPECT_EQ(entryId, 0u); // after an add nothing is selected

    // The device holds the new entry; a fresh list shows it, and edits it.
    TFrm_DVXMeasText fresh(*dev.f.dm, QStringLiteral("Mobile Datenerfassung"), nullptr);
    // Ids are set before init so the freshly loaded list preselects menu 6, entry 11.
    fresh.SetMdeIds(6, 11);
    init(fresh);
    // Header plus the four menu 6 entries; Zustand is quoted for the comma in "schlecht, sehr".
    EXPECT_EQ(
        listed(fresh.LvMDE).mid(0, 5),
        QStringList({menuName(6), "1|Dicht|no|no|", "2|Farbe|no|yes|rot,\"grün, hell\",\"sehr \"\"blau\"\"\"",
                     "10|Kunde|yes|no|", "11|Zustand|no|yes|Gut,\"schlecht, sehr\""}));
    fresh.GetSelectedMenuItem(menuId, entryId);
    EXPECT_EQ(menuId, 6u);
    EXPECT_EQ(entryId, 11u);

    // Opening with menu 6, entry 2 edits Farbe; the menu box is disabled since an edit cannot move
    // an entry.
    TFrm_DVXAddMeasText edit(*dev.f.dm, fresh.MDE(), 6, 2, QStringLiteral("Texte bearbeiten"), nullptr);
    init(edit);
    EXPECT_FALSE(edit.cobMenuItem->isEnabled());
    EXPECT_EQ(edit.cobMenuItem->currentData().toUInt(), 6u);
    EXPECT_EQ(edit.lbID->text(), QStringLiteral("2"));
    EXPECT_EQ(edit.edName->text(), QStringLiteral("Farbe"));
    EXPECT_EQ(edit.cobTypes->currentIndex(), int(TFrm_DVXAddMeasText::Drop_Down));
    EXPECT_EQ(edit.lboxDropDown->count(), 3);
    edit.edName->setText(QStringLiteral("Farbton"));
    // Removes "rot", the first value, so the saved row keeps only the two quoted values.
    edit.lboxDropDown->item(0)->setSelected(true);
    edit.buDelete->click();
    edit.buSave->click();
    edit.GetMenuItemIds(menuId, entryId);
    EXPECT_EQ(entryId, 2u);
    TFrm_DVXMeasText again(*dev.f.dm, QStringLiteral("Mobile Datenerfassung"), nullptr);
    init(again);
    // Index 2 is Farbe's row after the menu 6 header and Dicht; its id 2 is unchanged by the
    // rename.
    EXPECT_EQ(listed(again.LvMDE).at(2),
              QStringLiteral("2|Farbton|no|yes|\"grün, hell\",\"sehr \"\"blau\"\"\""));
}

int main(int argc, char** argv) {
    // Created before any test runs, since every test builds widgets; InitGoogleTest then removes
    // its own flags from argc and argv.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The information and settings frames of the DVX page, and the page with the settings editor shown when the
// device goes, against the device simulator.
#include "DeviceFrameFixture.h"
#include "TFrm_DVXMeasText.h"

#include <QTreeWidget>

using namespace devicetest;

// For each of two device types, the header fields are filled in when the frame is set up, while
// the files arrive later by an asynchronous load. That is why the header is checked first and
// everything file-based only after the wait.
TEST(DvxInfoFrame, HeaderFilesAndServiceDateOfTwoDeviceTypes) {
    // The German default locale makes dates come out as dd.MM.yyyy, which is the form the expected
    // service dates use.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // These are the three bytes of the UTF-8 byte-order mark that the frame has to skip when
    // reading and write back when saving.
    const QByteArray bom("\xEF\xBB\xBF");
    // Per-type expectations; picture says whether Image1 ends up with a non-null pixmap for that
    // type.
    const struct {
        int type;
        QString name;
        bool picture;
        QString serviceDate; // the default of the type's service date, in UTC
    } devices[] = {{100, QStringLiteral("Lentaro quenda3"), true, QStringLiteral("14.11.2023")},
                   {110, QStringLiteral("KLV3"), false, QStringLiteral("13.09.2020")}};
    for (const auto& d : devices) {
        SCOPED_TRACE(d.type);
        // The fixture seeds the simulated device with both info files: the additional file with a
        // UTF-8 byte-order mark and CR LF endings, the service file with plain LF and no mark, so
        // the frame is shown to read both forms.
        DeviceFixture dev(d.type, {{TFrm_DVXInfo::AddInfoFile, bom + "Erste Zeile\r\nÄnderung\r\n"},
                                   {TFrm_DVXInfo::ServiceInfoFile, "Wartung 2024\nFilter neu"}});
        TFrm_DVXInfo frame(*dev.f.dm, QStringLiteral("Geräteinformationen"), nullptr);
        init(frame);
        // The header is there before any file is read.
        EXPECT_EQ(frame.lbDeviceName->text(), d.name);
        // The serial is not fixed in the test; it is whatever the simulator reports through
        // VKX_COM_IR.
        EXPECT_EQ(frame.lbSerial->text(), dev.f.dm->VKX_COM_IR->GetDVXSeriealNo());
        EXPECT_EQ(frame.lbDeviceTyp->text(), QString::number(d.type));
        EXPECT_EQ(frame.lbSoftVersion->text(), QStringLiteral("1"));
        EXPECT_EQ(!frame.Image1->pixmap().isNull(), d.picture);
        EXPECT_FALSE(frame.paDVXInfo->isHidden());
        // The wait covers both the load flag and the service text, and the service date is only
        // compared after it.
        waitFor([&] { return frame.LoadReady() && !frame.meServiceInfo->toPlainText().isEmpty(); });
        EXPECT_EQ(frame.lbServiceDate->text(), d.serviceDate);
        // The mark is gone, each CR LF has become LF, and the trailing line break is dropped.
        EXPECT_EQ(frame.meAdditionInfo->toPlainText(), QStringLiteral("Erste Zeile\nÄnderung"));
        EXPECT_EQ(frame.meServiceInfo->toPlainText(), QStringLiteral("Wartung 2024\nFilter neu"));
        EXPECT_TRUE(frame.buSave->isEnabled());
        EXPECT_TRUE(frame.buDelete->isEnabled());
    }
}

// A whole-file round trip on the additional information: append, delete, and a refused write, each
// checked on the bytes the device holds.
TEST(DvxInfoFrame, AdditionalInformationIsWrittenWholeAndAFailedWriteIsShown) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray bom("\xEF\xBB\xBF");
    DeviceFixture dev(100, {{TFrm_DVXInfo::AddInfoFile, bom + "Erste Zeile\r\n"}});
    TFrm_DVXInfo frame(*dev.f.dm, QStringLiteral("Geräteinformationen"), nullptr);
    init(frame);
    waitFor([&] { return frame.buSave->isEnabled(); });
    // Stops the test here if the load never enabled saving, so nothing is clicked on a disabled
    // button.
    ASSERT_TRUE(frame.buSave->isEnabled());

    // Appending: a dated line in the German form, the whole list written with byte-order mark and CR LF.
    const QDate today = QDate::currentDate();
    frame.edAddText->setText(QStringLiteral("Sensor geprüft"));
    frame.buSave->click();
    // Both buttons are disabled at once by the click and stay so while the write runs; Save coming
    // back marks the end of the write.
    EXPECT_FALSE(frame.buSave->isEnabled());
    EXPECT_FALSE(frame.buDelete->isEnabled());
    waitFor([&] { return frame.buSave->isEnabled(); });
    const QByteArray written = dev.file(TFrm_DVXInfo::AddInfoFile);
    ASSERT_TRUE(written.startsWith(bom));
    // Expected file after the mark: the old line, then "dd.MM.yyyy hh:mm:ss: " followed by the
    // text, each line ending in CR LF, and nothing after.
    const QRegularExpression line(
        QStringLiteral("^Erste Zeile\r\n(\\d\\d\\.\\d\\d\\.\\d{4}) \\d\\d:\\d\\d:\\d\\d: "
                       "Sensor geprüft\r\n$"));
    // The mark is cut off before decoding as UTF-8, so the umlaut in the added text matches.
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(written.mid(bom.size())));
    ASSERT_TRUE(m.hasMatch()) << written.toStdString();
    EXPECT_TRUE(m.captured(1) == today.toString(QStringLiteral("dd.MM.yyyy")) ||
                m.captured(1) == QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    // The entry box keeps its text after a successful save.
    EXPECT_EQ(frame.edAddText->text(), QStringLiteral("Sensor geprüft"));
    EXPECT_TRUE(dev.f.ui.messages.isEmpty());

    // Removing the last line writes the rest.
    frame.buDelete->click();
    waitFor([&] { return frame.buDelete->isEnabled(); });
    // Deleting the added line brings the file back to the seeded bytes, mark included.
    EXPECT_EQ(dev.file(TFrm_DVXInfo::AddInfoFile), bom + "Erste Zeile\r\n");

    // The device refuses the write: the message, the buttons usable again, the text box keeps the change.
    ASSERT_EQ(dev.sim.control("raw w c2"), "ok");
    frame.buDelete->click();
    waitFor([&] { return frame.buDelete->isEnabled(); });
    EXPECT_EQ(dev.f.ui.messages, QStringList{"Vorgang fehlgeschlagen!"});
    EXPECT_TRUE(frame.buSave->isEnabled());
    // The memo shows the list without the removed line, even though the device kept it.
    EXPECT_EQ(frame.meAdditionInfo->toPlainText(), QString());
}

// Without a device the load finishes at once. Frames destroyed with a load still pending leave the
// shared connection usable.
TEST(DvxInfoFrame, LoadEndsWithoutADeviceAndAFrameClosedMidLoadIsSafe) {
    {
        DvxFixture f;
        linkemu::Bus bus;
        TFrm_DVXInfo frame(*f.dm, QStringLiteral("Geräteinformationen"), nullptr);
        init(frame);
        // Ready right after init, with no waiting, because there is no device to read from.
        EXPECT_TRUE(frame.LoadReady());
        EXPECT_FALSE(frame.buSave->isEnabled());
    }
    DeviceFixture dev(100, {{TFrm_DVXInfo::AddInfoFile, QByteArray("Zeile\r\n")}});
    // Each round starts a load with init and destroys the frame before any event is handled;
    // processEvents then delivers whatever was queued for the deleted frame.
    for (int i = 0; i < 3; ++i) {
        auto frame =
            std::make_unique<TFrm_DVXInfo>(*dev.f.dm, QStringLiteral("Geräteinformationen"), nullptr);
        init(*frame);
        frame.reset();
        QApplication::processEvents();
    }
    // The connection still serves the next frame.
    TFrm_DVXInfo frame(*dev.f.dm, QStringLiteral("Geräteinformationen"), nullptr);
    init(frame);
    waitFor([&] { return frame.buSave->isEnabled(); });
    // A file without the mark reads the same way: "Zeile\r\n" becomes "Zeile".
    EXPECT_EQ(frame.meAdditionInfo->toPlainText(), QStringLiteral("Zeile"));
}

// Covers the bar list of the overview, a bar click handing its option to the page, renaming
// through the database, and the message when options cannot be read.
TEST(DvxConfigFrames, OverviewShowsTheUserOptionsByTextIdAndRenamesTheDevice) {
    {
        DeviceFixture dev(100);
        dev.f.dm->ConfigTexts.insert(QStringLiteral("Display"), QStringLiteral("Anzeige"));
        dev.f.dm->ConfigTexts.insert(QStringLiteral("Alarm"), QStringLiteral("Warnungen"));
        // With no text for "Hidden", its bar has to fall back to the option id.
        dev.f.dm->ConfigTexts.remove(QStringLiteral("Hidden"));
        const QString serial = dev.f.dm->VKX_COM_IR->GetDVXSeriealNo();
        // Registers this serial under the name that DBEdit1 is expected to show.
        dev.f.dm->AddDevice(QStringLiteral("Quenda3"), serial, QString(), 100);
        TFrm_DVXConfig frame(*dev.f.dm, QStringLiteral("Geräteeinstellungen"), nullptr);
        init(frame);
        EXPECT_FALSE(frame.ScrollBox1->isHidden());
        // Ordered by the options' text ids, not by their texts; "Hidden" has no text and shows by its id,
        // "Internal" has no user entry.
        QStringList bars;
        for (const TVKX_OptionEntry_Panel* bar : frame.optionBars())
            bars << bar->lbEntryName->text();
        // Bars are sorted by id (Alarm, Display, Hidden) and not by text, which would put
        // "Anzeige" before "Warnungen".
        EXPECT_EQ(bars, QStringList({"Warnungen", "Anzeige", "Hidden"}));
        // The no-options label exists only when reading failed; while bars are shown it is never
        // created.
        EXPECT_EQ(frame.lbNoOptions, nullptr);

        // A bar names its option to the page.
        int opened = 0;
        QObject::connect(&frame, &TFrm_DVXConfig::ConfigButtonClick, [&] { ++opened; });
        // A click on the second bar's label emits ConfigButtonClick once and sets ActiveOptionName
        // to the bar's text and ActiveOptionID to the option that holds the "contrast" entry.
        click(frame.optionBars().at(1)->lbEntryName);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(frame.ActiveOptionName, QStringLiteral("Anzeige"));
        EXPECT_EQ(frame.ActiveOptionID,
                  dev.f.dm->VKX_DVX_Config->GetConfigByName(QStringLiteral("contrast"))->OptionId);

        // Renaming the device.
        EXPECT_EQ(frame.DBEdit1->text(), QStringLiteral("Quenda3"));
        EXPECT_EQ(frame.name->text(), serial);
        frame.DBEdit1->setText(QStringLiteral("Werkstatt 2"));
        // Set writes the new name to the Devices row of this serial only; the row with another
        // serial keeps "Quenda3".
        frame.buSet->click();
        EXPECT_EQ(dev.f.sql(QStringLiteral("SELECT Name FROM Devices WHERE Serial = '%1'").arg(serial)),
                  QStringLiteral("Werkstatt 2"));
        EXPECT_EQ(dev.f.sql(QStringLiteral("SELECT Name FROM Devices WHERE Serial = '100/00042'")),
                  QStringLiteral("Quenda3"));
    }
    // Another type: its one option, without a text, by its id.
    DeviceFixture dev(110);
    {
        TFrm_DVXConfig frame(*dev.f.dm, QStringLiteral("Geräteeinstellungen"), nullptr);
        init(frame);
        ASSERT_EQ(frame.optionBars().size(), 1);
        EXPECT_EQ(frame.optionBars().at(0)->lbEntryName->text(), QStringLiteral("Simple"));
        EXPECT_EQ(frame.lbNoOptions, nullptr);
    }
    // Without a parametrisation file the options cannot be read: the message in place of the bars.
    dev.f.dm->ParamFile = dev.f.root.root() + QStringLiteral("/missing.zvq");
    TFrm_DVXConfig frame(*dev.f.dm, QStringLiteral("Geräteeinstellungen"), nullptr);
    init(frame);
    EXPECT_TRUE(frame.optionBars().isEmpty());
    ASSERT_NE(frame.lbNoOptions, nullptr);
    EXPECT_EQ(frame.lbNoOptions->text(),
              QStringLiteral("Die Einstellungen konnten nicht geladen werden. Bitte wenden "
                             "Sie sich an unser Support-Team!"));
}

// Each edit reaches the device as exactly one DEVICE.CFG write, and values outside the limits are
// neither written nor left in the field.
TEST(DvxConfigFrames, EditorWritesEachChangeOnceAndKeepsRefusedValuesOffTheDevice) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The device holds a voltage of 0.375, which the editor shows rounded.
    msgpack::sbuffer cfg;
    msgpack::packer<msgpack::sbuffer> packer(cfg);
    packer.pack_map(1);
    packer.pack_uint32(DeviceFixture::keyOf(QStringLiteral("voltage")));
    packer.pack_float(0.375f);
    DeviceFixture dev(100, {{"/sdcard/DEVICE.CFG", QByteArray(cfg.data(), qsizetype(cfg.size()))}});
    dev.f.dm->ConfigTexts.insert(QStringLiteral("Display"), QStringLiteral("Anzeige"));
    dev.f.dm->ConfigTexts.insert(QStringLiteral("brightness"), QStringLiteral("Helligkeit"));
    // Two entries without a text of their own.
    dev.f.dm->ConfigTexts.remove(QStringLiteral("contrast"));
    dev.f.dm->ConfigTexts.remove(QStringLiteral("voltage"));
    TFrm_DVXConfig overview(*dev.f.dm, QStringLiteral("Geräteeinstellungen"), nullptr);
    init(overview);
    ASSERT_EQ(overview.optionBars().size(), 3);
    TFrm_EditDVXConfig editor(*dev.f.dm, QStringLiteral("Anzeige"), nullptr);
    // The editor takes its option id from the overview's second bar, which is the option whose
    // entries are checked below.
    editor.SetOptionId(overview.optionBars().at(1)->optionID);
    init(editor);
    EXPECT_EQ(editor.gbEntries->title(), QStringLiteral("Anzeige"));
    // Controls are found by object name, a kind prefix plus the entry's numeric key: ED line edit,
    // ME plain-text edit, CB check box, COB combo box.
    const auto key = [](const char* name) { return DeviceFixture::keyOf(QLatin1String(name)); };
    const auto control = [&](const char* prefix, const char* name) {
        return editor.findChild<QWidget*>(QLatin1String(prefix) + QString::number(key(name)));
    };
    // Collects the texts of every label under the entry's "Row<key>" widget.
    const auto rowTexts = [&](const char* name) {
        QStringList texts;
        for (const QLabel* label :
             editor.findChild<QWidget*>(QStringLiteral("Row%1").arg(key(name)))->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    // Rows: the entry's text or its name, the unit ("none" shows none), default and limits.
    EXPECT_EQ(rowTexts("brightness"),
              QStringList({"Helligkeit: ", "", "Standard: 5 ", "Min: 0 ", "Max: 10 "}));
    EXPECT_EQ(rowTexts("contrast"),
              QStringList({"contrast: ", "%", "Standard: 0 %", "Min: -50 %", "Max: 50 %"}));
    // Float values are shown with two decimals and a German decimal comma.
    EXPECT_EQ(rowTexts("voltage"),
              QStringList({"voltage: ", "V", "Standard: 0,13 V", "Min: 0,00 V", "Max: 10,00 V"}));
    // "limit" belongs to another option, so this editor has no control for it.
    EXPECT_EQ(control("ED", "limit"), nullptr); // another option's entry
    auto* brightness = qobject_cast<QLineEdit*>(control("ED", "brightness"));
    auto* contrast = qobject_cast<QLineEdit*>(control("ED", "contrast"));
    auto* voltage = qobject_cast<QLineEdit*>(control("ED", "voltage"));
    auto* owner = qobject_cast<QPlainTextEdit*>(control("ME", "owner"));
    auto* beeper = qobject_cast<QCheckBox*>(control("CB", "beeper"));
    auto* unit = qobject_cast<QComboBox*>(control("COB", "unit"));
    ASSERT_TRUE(brightness && contrast && voltage && owner && beeper && unit);
    // The stored 0.375 is shown rounded to two decimals as "0,38".
    EXPECT_EQ(voltage->text(), QStringLiteral("0,38"));
    EXPECT_TRUE(beeper->isChecked());
    // The combo box keeps entry values as item data, so 2 is the stored value and not the index.
    EXPECT_EQ(unit->currentData().toInt(), 2);

    // One row per action: the entry to check, the value the device should then hold, the expected
    // number of DEVICE.CFG writes, and the expected messages.
    const struct {
        const char* what;
        std::function<void()> act;
        const char* entry;
        QVariant stored;
        int writes;
        QStringList messages;
    } steps[] = {
        {"a value within the limits",
         [&] {
             brightness->setText("7");
             leave(brightness);
         },
         "brightness",
         7,
         1,
         {}},
        {"a value above the maximum",
         [&] {
             brightness->setText("11");
             leave(brightness);
         },
         "brightness",
         7,
         0,
         {"Der Wert ist nicht zulässig! Erlaubt: 0 bis 10"}},
        {"a negative value",
         [&] {
             contrast->setText("-20");
             leave(contrast);
         },
         "contrast",
         -20,
         1,
         {}},
        {"tabbing through a float", [&] { leave(voltage); }, "voltage", 0.375, 1, {}},
        {"a float in the German form",
         [&] {
             voltage->setText("2,5");
             leave(voltage);
         },
         "voltage",
         2.5,
         1,
         {}},
        {"a text with blanks and line breaks",
         [&] {
             owner->setPlainText("  Werkstatt\n\n");
             leave(owner);
         },
         "owner",
         QStringLiteral("Werkstatt"),
         1,
         {}},
        {"a check box", [&] { beeper->click(); }, "beeper", false, 1, {}},
        {"a combo box", [&] { unit->setCurrentIndex(unit->findData(3)); }, "unit", 3, 1, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Messages are cleared and the write count read before each step, so every step's numbers
        // are its own.
        dev.f.ui.messages.clear();
        const int before = dev.writes("/sdcard/DEVICE.CFG");
        step.act();
        EXPECT_EQ(dev.writes("/sdcard/DEVICE.CFG") - before, step.writes);
        EXPECT_EQ(dev.deviceValue(QLatin1String(step.entry)), step.stored);
        EXPECT_EQ(dev.f.ui.messages, step.messages);
    }
    // The refused value is not shown either; the stored float shows with two decimals.
    EXPECT_EQ(brightness->text(), QStringLiteral("7"));
    EXPECT_EQ(voltage->text(), QStringLiteral("2,50"));
    EXPECT_TRUE(contrast->hasAcceptableInput());

    // The device refuses the write.
    ASSERT_EQ(dev.sim.control("raw w c2"), "ok");
    dev.f.ui.messages.clear();
    beeper->click();
    // A refused write shows a message instead of failing silently.
    EXPECT_EQ(dev.f.ui.messages, QStringList{"Konfiguration konnte nicht gespeichert werden!"});
}

// Covers the page side: the edit frames open from their lists, the back navigation, and what
// happens to the frame stack when the device is lost.
TEST(DvxPageDeviceFrames, EditFramesOpenFromTheirListsAndADisconnectInTheEditorReturnsToTheAnalysisFrame) {
    // The device connects through the page; the page's parametrisation download serves the settings file.
    // Measurement texts: menu 6 with entry 1, [[1, text, kept, not printed, "A", nil]].
    const QByteArray mde("\x81\x06\x91\x96\x01\x01\xc2\xc2\xa1"
                         "A\xc0",
                         11);
    DeviceFixture dev(
        100, {{"/sdcard/EXT/TOKEN.JWT", "eyJhbGciOiJIUzI1NiJ9.device.token"}, {"/sdcard/MDE.CFG", mde}},
        false);
    dev.f.dm->ConfigTexts.insert(QStringLiteral("Display"), QStringLiteral("Anzeige"));
    {
        // Scoped so the page is torn down before the device fixture.
        ConnectedPage connected(dev);
        TFrm_BasePageControl& page = *connected.page;
        ASSERT_TRUE(page.pcMain->isTabVisible(page.pcMain->indexOf(page.tbsConfig)));

        // Measurement texts: editing needs an entry chosen that the list's model still holds.
        page.pcMain->setCurrentWidget(page.tbsFreeText);
        auto* list = qobject_cast<TFrm_DVXMeasText*>(page.activeFrame());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->LvMDE->topLevelItemCount(), 1);
        const QString chooseFirst =
            QStringLiteral("Sie müssen zuerst einen Eintrag aus der Liste auswählen!");
        dev.f.ui.messages.clear();
        // With no entry selected, Edit only shows the message and the list stays the active frame.
        list->BuEdit->click();
        EXPECT_EQ(dev.f.ui.messages, QStringList{chooseFirst});
        EXPECT_EQ(page.activeFrame(), list);
        list->LvMDE->setCurrentItem(list->LvMDE->topLevelItem(0)->child(0));
        list->BuEdit->click();
        auto* edit = qobject_cast<TFrm_DVXAddMeasText*>(page.activeFrame());
        ASSERT_NE(edit, nullptr);
        // The same class serves adding and editing; the object name marks the edit use, and the
        // name field is filled from the entry.
        EXPECT_EQ(edit->objectName(), QStringLiteral("Frm_DVXEditMeasTexte"));
        EXPECT_EQ(edit->edName->text(), QStringLiteral("A"));
        // Back in the list the entry is selected again; once gone from the model it cannot be edited.
        edit->buBackClick();
        list = qobject_cast<TFrm_DVXMeasText*>(page.activeFrame());
        ASSERT_NE(list, nullptr);
        quint32 menuId = 0;
        quint32 entryId = 0;
        // The selection from before the edit is restored: menu 6, entry 1.
        list->GetSelectedMenuItem(menuId, entryId);
        EXPECT_EQ(std::pair(menuId, entryId), std::pair(6u, 1u));
        // The entries of menu 6 are removed from the model while the list still has the item
        // selected, so Edit must refuse it.
        list->MDE()->config.MdeItemDic.at(6)->DicMdeEntry.clear();
        dev.f.ui.messages.clear();
        list->BuEdit->click();
        EXPECT_EQ(dev.f.ui.messages, QStringList{chooseFirst});
        EXPECT_EQ(page.activeFrame(), list);

        // Settings tab, then the option's editor.
        page.pcMain->setCurrentWidget(page.tbsConfig);
        auto* overview = qobject_cast<TFrm_DVXConfig*>(page.activeFrame());
        ASSERT_NE(overview, nullptr);
        ASSERT_EQ(overview->optionBars().size(), 3);
        click(overview->optionBars().at(1)->lbEntryName);
        // Events are processed before the active frame is looked up.
        QApplication::processEvents();
        auto* editor = qobject_cast<TFrm_EditDVXConfig*>(page.activeFrame());
        ASSERT_NE(editor, nullptr);
        // The page keeps a stack of frames as "objectName=caption", and the editor's navigation
        // texts follow that stack.
        EXPECT_EQ(page.frameList(),
                  QStringList({"Frm_DVXConfig=Geräteeinstellungen", "Frm_EditDVXConfig=Anzeige"}));
        EXPECT_EQ(editor->naviTexts(), QStringList({"Geräteeinstellungen -> ", "Anzeige -> "}));
        // QPointer turns null once the editor is destroyed, which shows whether the page removed
        // it.
        const QPointer<TFrm_EditDVXConfig> shown = editor;
        auto* contrast = editor->findChild<QLineEdit*>(
            QStringLiteral("ED%1").arg(DeviceFixture::keyOf(QStringLiteral("contrast"))));
        ASSERT_NE(contrast, nullptr);
        // The field is changed but not left, so nothing is written before the device goes.
        contrast->setText(QStringLiteral("-5"));

        // The device goes while the editor holds an edited value.
        dev.f.ui.messages.clear();
        ASSERT_EQ(dev.sim.control("vanish"), "ok");
        waitFor([&] {
            return dev.f.ui.messages.contains(QStringLiteral("Die Verbindung zum Gerät wurde getrennt!"));
        });
        QApplication::processEvents();
        // Deferred deletes are sent explicitly so an editor released with deleteLater is actually
        // gone before the QPointer check.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull());
        EXPECT_EQ(page.pcMain->currentWidget(), page.tbsAnalysis);
        ASSERT_NE(page.activeFrame(), nullptr);
        EXPECT_EQ(page.activeFrame()->objectName(), QStringLiteral("Frm_DVXAnalysis"));
        // The whole stack is replaced by the analysis frame, and the page is back on the analysis
        // tab.
        EXPECT_EQ(page.frameList(), QStringList{"Frm_DVXAnalysis=Übersicht"});
    }
}

TEST(DvxPageDeviceFrames, OptionsWithoutKnownTextsAreShownByTheirIdsAndTheirEditorWritesOnce) {
    // No text is known for any option: the settings tab still lists the options with entries for the users,
    // by their ids, and leads to their editor.
    DeviceFixture dev(100, {{"/sdcard/EXT/TOKEN.JWT", "eyJhbGciOiJIUzI1NiJ9.device.token"}}, false);
    // Clearing every text forces every bar and the editor title to fall back to option ids.
    dev.f.dm->ConfigTexts.clear();
    ConnectedPage connected(dev);
    TFrm_BasePageControl& page = *connected.page;
    ASSERT_TRUE(page.pcMain->isTabVisible(page.pcMain->indexOf(page.tbsConfig)));
    page.pcMain->setCurrentWidget(page.tbsConfig);
    auto* overview = qobject_cast<TFrm_DVXConfig*>(page.activeFrame());
    ASSERT_NE(overview, nullptr);
    QStringList bars;
    for (const TVKX_OptionEntry_Panel* bar : overview->optionBars())
        bars << bar->lbEntryName->text();
    // Sorted ids; "Internal" stays absent because it has no entries for users.
    EXPECT_EQ(bars, QStringList({"Alarm", "Display", "Hidden"}));
    EXPECT_EQ(overview->lbNoOptions, nullptr);

    click(overview->optionBars().at(1)->lbEntryName);
    QApplication::processEvents();
    auto* editor = qobject_cast<TFrm_EditDVXConfig*>(page.activeFrame());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->gbEntries->title(), QStringLiteral("Display"));
    EXPECT_EQ(page.frameList(),
              QStringList({"Frm_DVXConfig=Geräteeinstellungen", "Frm_EditDVXConfig=Display"}));
    auto* brightness = editor->findChild<QLineEdit*>(
        QStringLiteral("ED%1").arg(DeviceFixture::keyOf(QStringLiteral("brightness"))));
    ASSERT_NE(brightness, nullptr);
    const int before = dev.writes("/sdcard/DEVICE.CFG");
    brightness->setText(QStringLiteral("7"));
    leave(brightness);
    EXPECT_EQ(dev.writes("/sdcard/DEVICE.CFG") - before, 1);
    // An integer entry reads back as qlonglong, so the expected value is built as one for the
    // QVariant comparison.
    EXPECT_EQ(dev.deviceValue(QStringLiteral("brightness")), QVariant(qlonglong(7)));
}

// The QApplication has to exist before any test builds widgets; InitGoogleTest then takes its own
// flags from the command line.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The device frames of the DVX page (information, settings, measurement texts) against the device simulator
// behind an emulated adapter's infrared channel, with the real link and device libraries and a
// parametrisation file of the user settings.
#include "DvxSimulator.h"
#include "DvxTestSupport.h"
#include "TFrm_BasePageControl.h"
#include "TFrm_DVXConfig.h"
#include "TFrm_DVXInfo.h"
#include "TFrm_DVXMeasText.h"
#include "TFrm_EditDVXConfig.h"
#include "TVKX_ConnectButton.h"
#include "TVKX_DVX_ENUM_Trans.h"
#include "TVKX_DVX_Param_Wrapper.h"
#include "TVKX_OptionEntry_Panel.h"
#include "TlsTestServer.h"
#include "emulated_adapter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>

#include <msgpack.hpp>
#include <zlib.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using dvxtest::DvxFixture;

namespace {

const QByteArray SettingsParams = MX9_PARAM_FILES "/params_settings.msgpack";

void waitFor(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// The page's entry into a frame, without page.
void init(TVKX_DVXBaseFrame& frame) {
    frame.InitFrame(nullptr, nullptr);
}

// MessagePack bin holding the bytes: how the device keeps its "/sdcard/" files.
QByteArray wrapped(const QByteArray& content) {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    packer.pack_bin(std::uint32_t(content.size()));
    packer.pack_bin_body(content.constData(), std::uint32_t(content.size()));
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

// The option file of the device type with every software option enabled.
QByteArray allOptions(int deviceType) {
    TVKX_DVX_Param_Wrapper names;
    EXPECT_TRUE(names.Open(SettingsParams, deviceType, 1));
    dvx_param_handle_t* param = dvx_param_open(SettingsParams.constData(), deviceType, 1);
    for (const auto& option : names.SoftOptionList())
        EXPECT_TRUE(dvx_param_enabled(param, DVX_PARAM_OPTION_TYPE_SOFTWARE, option->Key, true));
    dvx_data_t* data = dvx_param_save(param);
    const QByteArray file(reinterpret_cast<const char*>(data->data), qsizetype(data->length));
    dvx_data_close(data);
    dvx_param_close(param);
    return file;
}

// A device of the given type connected on the infrared channel, its files in the simulator.
struct DeviceFixture {
    DvxFixture f;
    linkemu::Bus bus;
    std::shared_ptr<linkemu::Adapter> adapter;
    dvxsim::Simulator sim;
    int fd = -1;

    explicit DeviceFixture(int deviceType, const QMap<QByteArray, QByteArray>& files = {})
        : sim({"--cpu", "0x00C0FFEE12345678"}) {
        adapter = bus.add({.proc_id = 0x2222000000000003ULL});
        bus.use_real_time(true);
        EXPECT_EQ(sim.control("set device_type " + std::to_string(deviceType)), "ok");
        EXPECT_EQ(sim.control("set version 1"), "ok");
        setFile("/sdcard/OPTIONS.CFG", allOptions(deviceType));
        setFile("/sdcard/DEVICE.CFG", QByteArray("\x80", 1));
        for (auto it = files.begin(); it != files.end(); ++it)
            setFile(it.key(), it.value());
        fd = ::open(sim.port.c_str(), O_RDWR | O_NOCTTY);
        termios raw{};
        ::tcgetattr(fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(fd, TCSANOW, &raw);
        adapter->set_flush_ms(8);
        adapter->carry(linkemu::Ir, fd);
        f.dm->SetCurrentDeviceType(deviceType);
        f.dm->ParamFile = QFile::decodeName(SettingsParams);
        EXPECT_TRUE(f.dm->ConnectLink());
        f.dm->VKX_Link->ConnectIR();
        waitFor([&] { return f.dm->VKX_COM_IR->ConnectedWithDevice(); });
        EXPECT_TRUE(f.dm->VKX_COM_IR->ConnectedWithDevice());
    }
    ~DeviceFixture() {
        f.dm->VKX_Link->CloseLink();
        adapter->carry(linkemu::Ir, -1);
        ::close(fd);
    }
    // A device file, wrapped as the device keeps it below "/sdcard/".
    void setFile(const QByteArray& path, const QByteArray& content) {
        EXPECT_EQ(sim.control("file " + path.toStdString() + ' ' + wrapped(content).toHex().toStdString()),
                  "ok");
    }
    // The content of a device file; empty when there is none.
    QByteArray file(const QByteArray& path) {
        const std::string answer = sim.control("get " + path.toStdString());
        if (answer == "ok none")
            return {};
        const QByteArray stored = QByteArray::fromHex(QByteArray::fromStdString(answer.substr(3)));
        const msgpack::object_handle h = msgpack::unpack(stored.constData(), std::size_t(stored.size()));
        return QByteArray(h.get().via.bin.ptr, qsizetype(h.get().via.bin.size));
    }
    // Two writes in a row have the same answer. The device library in this state drops an answer that arrives
    // right behind its acknowledgement and then takes the device's repeat of the second answer for a copy of
    // the first; a read with another answer between the steps keeps them apart.
    void settle() {
        int mode = 0;
        f.dm->VKX_COM_IR->GetDevMode(mode);
    }
    // How often the device was asked to write the file.
    int writes(const char* path) {
        const std::string answer = sim.control(std::string("count w ") + path);
        return std::stoi(answer.substr(3));
    }
    // The value the device's configuration file holds for the entry: number, Boolean or text.
    QVariant deviceValue(const QString& entryName) {
        const std::uint32_t key = keyOf(entryName);
        const QByteArray cfg = file("/sdcard/DEVICE.CFG");
        const msgpack::object_handle h = msgpack::unpack(cfg.constData(), std::size_t(cfg.size()));
        const msgpack::object& map = h.get();
        for (std::uint32_t i = 0; map.type == msgpack::type::MAP && i < map.via.map.size; ++i) {
            if (map.via.map.ptr[i].key.as<std::uint32_t>() != key)
                continue;
            const msgpack::object& v = map.via.map.ptr[i].val;
            switch (v.type) {
            case msgpack::type::POSITIVE_INTEGER:
                return QVariant(qlonglong(v.via.u64));
            case msgpack::type::NEGATIVE_INTEGER:
                return QVariant(qlonglong(v.via.i64));
            case msgpack::type::FLOAT32:
            case msgpack::type::FLOAT64:
                return QVariant(v.via.f64);
            case msgpack::type::BOOLEAN:
                return QVariant(v.via.boolean);
            case msgpack::type::STR:
                return QVariant(QString::fromUtf8(v.via.str.ptr, int(v.via.str.size)));
            default:
                return QVariant(QStringLiteral("?"));
            }
        }
        return {};
    }
    // The key of an entry: the CRC-32 of its name (how the parametrisation file is written).
    static std::uint32_t keyOf(const QString& name) {
        const QByteArray bytes = name.toUtf8();
        return std::uint32_t(
            ::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
    }
};

void leave(QWidget* control) {
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(control, &out);
}

void click(QWidget* widget) {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace

TEST(DvxInfoFrame, HeaderFilesAndServiceDateOfTwoDeviceTypes) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray bom("\xEF\xBB\xBF");
    const struct {
        int type;
        QString name;
        bool picture;
        QString serviceDate; // the default of the type's service date, in UTC
    } devices[] = {{100, QStringLiteral("Lentaro quenda3"), true, QStringLiteral("14.11.23")},
                   {110, QStringLiteral("KLV3"), false, QStringLiteral("13.09.20")}};
    for (const auto& d : devices) {
        SCOPED_TRACE(d.type);
        DeviceFixture dev(d.type, {{TFrm_DVXInfo::AddInfoFile, bom + "Erste Zeile\r\nÄnderung\r\n"},
                                   {TFrm_DVXInfo::ServiceInfoFile, "Wartung 2024\nFilter neu"}});
        TFrm_DVXInfo frame(*dev.f.dm, QStringLiteral("Geräteinformationen"), nullptr);
        init(frame);
        // The header is there before any file is read.
        EXPECT_EQ(frame.lbDeviceName->text(), d.name);
        EXPECT_EQ(frame.lbSerial->text(), dev.f.dm->VKX_COM_IR->GetDVXSeriealNo());
        EXPECT_EQ(frame.lbDeviceTyp->text(), QString::number(d.type));
        EXPECT_EQ(frame.lbSoftVersion->text(), QStringLiteral("1"));
        EXPECT_EQ(!frame.Image1->pixmap().isNull(), d.picture);
        EXPECT_FALSE(frame.paDVXInfo->isHidden());
        waitFor([&] { return frame.LoadReady() && !frame.meServiceInfo->toPlainText().isEmpty(); });
        EXPECT_EQ(frame.lbServiceDate->text(), d.serviceDate);
        EXPECT_EQ(frame.meAdditionInfo->toPlainText(), QStringLiteral("Erste Zeile\nÄnderung"));
        EXPECT_EQ(frame.meServiceInfo->toPlainText(), QStringLiteral("Wartung 2024\nFilter neu"));
        EXPECT_TRUE(frame.buSave->isEnabled());
        EXPECT_TRUE(frame.buDelete->isEnabled());
    }
}

TEST(DvxInfoFrame, AdditionalInformationIsWrittenWholeAndAFailedWriteIsShown) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray bom("\xEF\xBB\xBF");
    DeviceFixture dev(100, {{TFrm_DVXInfo::AddInfoFile, bom + "Erste Zeile\r\n"}});
    TFrm_DVXInfo frame(*dev.f.dm, QStringLiteral("Geräteinformationen"), nullptr);
    init(frame);
    waitFor([&] { return frame.buSave->isEnabled(); });
    ASSERT_TRUE(frame.buSave->isEnabled());

    // Appending: a dated line in the German form, the whole list written with byte-order mark and CR LF.
    const QDate today = QDate::currentDate();
    frame.edAddText->setText(QStringLiteral("Sensor geprüft"));
    frame.buSave->click();
    EXPECT_FALSE(frame.buSave->isEnabled());
    EXPECT_FALSE(frame.buDelete->isEnabled());
    waitFor([&] { return frame.buSave->isEnabled(); });
    const QByteArray written = dev.file(TFrm_DVXInfo::AddInfoFile);
    ASSERT_TRUE(written.startsWith(bom));
    const QRegularExpression line(
        QStringLiteral("^Erste Zeile\r\n(\\d\\d\\.\\d\\d\\.\\d{4}) \\d\\d:\\d\\d:\\d\\d: "
                       "Sensor geprüft\r\n$"));
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(written.mid(bom.size())));
    ASSERT_TRUE(m.hasMatch()) << written.toStdString();
    EXPECT_TRUE(m.captured(1) == today.toString(QStringLiteral("dd.MM.yyyy")) ||
                m.captured(1) == QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(frame.edAddText->text(), QStringLiteral("Sensor geprüft"));
    EXPECT_TRUE(dev.f.ui.messages.isEmpty());

    // Removing the last line writes the rest.
    dev.settle();
    frame.buDelete->click();
    waitFor([&] { return frame.buDelete->isEnabled(); });
    EXPECT_EQ(dev.file(TFrm_DVXInfo::AddInfoFile), bom + "Erste Zeile\r\n");

    // The device refuses the write: the message, the buttons usable again, the text box keeps the change.
    ASSERT_EQ(dev.sim.control("raw w c2"), "ok");
    frame.buDelete->click();
    waitFor([&] { return frame.buDelete->isEnabled(); });
    EXPECT_EQ(dev.f.ui.messages, QStringList{"Vorgang fehlgeschlagen!"});
    EXPECT_TRUE(frame.buSave->isEnabled());
    EXPECT_EQ(frame.meAdditionInfo->toPlainText(), QString());
}

TEST(DvxInfoFrame, LoadEndsWithoutADeviceAndAFrameClosedMidLoadIsSafe) {
    {
        DvxFixture f;
        linkemu::Bus bus;
        TFrm_DVXInfo frame(*f.dm, QStringLiteral("Geräteinformationen"), nullptr);
        init(frame);
        EXPECT_TRUE(frame.LoadReady());
        EXPECT_FALSE(frame.buSave->isEnabled());
    }
    DeviceFixture dev(100, {{TFrm_DVXInfo::AddInfoFile, QByteArray("Zeile\r\n")}});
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
    EXPECT_EQ(frame.meAdditionInfo->toPlainText(), QStringLiteral("Zeile"));
}

TEST(DvxConfigFrames, OverviewShowsTheUserOptionsByTextIdAndRenamesTheDevice) {
    {
        DeviceFixture dev(100);
        dev.f.dm->ConfigTexts.insert(QStringLiteral("Display"), QStringLiteral("Anzeige"));
        dev.f.dm->ConfigTexts.insert(QStringLiteral("Alarm"), QStringLiteral("Warnungen"));
        const QString serial = dev.f.dm->VKX_COM_IR->GetDVXSeriealNo();
        dev.f.dm->AddDevice(QStringLiteral("Quenda3"), serial, QString(), 100);
        TFrm_DVXConfig frame(*dev.f.dm, QStringLiteral("Geräteeinstellungen"), nullptr);
        init(frame);
        EXPECT_FALSE(frame.ScrollBox1->isHidden());
        // Ordered by the options' text ids, not by their texts; "Hidden" has no text, "Internal" no user
        // entry.
        QStringList bars;
        for (const TVKX_OptionEntry_Panel* bar : frame.optionBars())
            bars << bar->lbEntryName->text();
        EXPECT_EQ(bars, QStringList({"Warnungen", "Anzeige"}));
        EXPECT_EQ(frame.lbNoOptions, nullptr);

        // A bar names its option to the page.
        int opened = 0;
        QObject::connect(&frame, &TFrm_DVXConfig::ConfigButtonClick, [&] { ++opened; });
        click(frame.optionBars().at(1)->lbEntryName);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(frame.ActiveOptionName, QStringLiteral("Anzeige"));
        EXPECT_EQ(frame.ActiveOptionID,
                  dev.f.dm->VKX_DVX_Config->GetConfigByName(QStringLiteral("contrast"))->OptionId);

        // Renaming the device.
        EXPECT_EQ(frame.DBEdit1->text(), QStringLiteral("Quenda3"));
        EXPECT_EQ(frame.name->text(), serial);
        frame.DBEdit1->setText(QStringLiteral("Werkstatt 2"));
        frame.buSet->click();
        EXPECT_EQ(dev.f.sql(QStringLiteral("SELECT Name FROM Devices WHERE Serial = '%1'").arg(serial)),
                  QStringLiteral("Werkstatt 2"));
        EXPECT_EQ(dev.f.sql(QStringLiteral("SELECT Name FROM Devices WHERE Serial = '100/00042'")),
                  QStringLiteral("Quenda3"));
    }
    // No option with a text: the message in place of the bars.
    DeviceFixture dev(110);
    TFrm_DVXConfig frame(*dev.f.dm, QStringLiteral("Geräteeinstellungen"), nullptr);
    init(frame);
    EXPECT_TRUE(frame.optionBars().isEmpty());
    ASSERT_NE(frame.lbNoOptions, nullptr);
    EXPECT_EQ(frame.lbNoOptions->text(),
              QStringLiteral("Die Einstellungen konnten nicht geladen werden. Bitte wenden "
                             "sie sich an unser Support-Team!"));
}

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
    TFrm_DVXConfig overview(*dev.f.dm, QStringLiteral("Geräteeinstellungen"), nullptr);
    init(overview);
    ASSERT_EQ(overview.optionBars().size(), 1);
    TFrm_EditDVXConfig editor(*dev.f.dm, QStringLiteral("Anzeige"), nullptr);
    editor.SetOptionId(overview.optionBars().at(0)->optionID);
    init(editor);
    EXPECT_EQ(editor.gbEntries->title(), QStringLiteral("Anzeige"));
    const auto key = [](const char* name) { return DeviceFixture::keyOf(QLatin1String(name)); };
    const auto control = [&](const char* prefix, const char* name) {
        return editor.findChild<QWidget*>(QLatin1String(prefix) + QString::number(key(name)));
    };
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
    EXPECT_EQ(rowTexts("voltage"),
              QStringList({"voltage: ", "V", "Standard: 0,13 V", "Min: 0,00 V", "Max: 10,00 V"}));
    EXPECT_EQ(control("ED", "limit"), nullptr); // another option's entry
    auto* brightness = qobject_cast<QLineEdit*>(control("ED", "brightness"));
    auto* contrast = qobject_cast<QLineEdit*>(control("ED", "contrast"));
    auto* voltage = qobject_cast<QLineEdit*>(control("ED", "voltage"));
    auto* owner = qobject_cast<QPlainTextEdit*>(control("ME", "owner"));
    auto* beeper = qobject_cast<QCheckBox*>(control("CB", "beeper"));
    auto* unit = qobject_cast<QComboBox*>(control("COB", "unit"));
    ASSERT_TRUE(brightness && contrast && voltage && owner && beeper && unit);
    EXPECT_EQ(voltage->text(), QStringLiteral("0,38"));
    EXPECT_TRUE(beeper->isChecked());
    EXPECT_EQ(unit->currentData().toInt(), 2);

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
        dev.f.ui.messages.clear();
        dev.settle();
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
    EXPECT_EQ(dev.f.ui.messages, QStringList{"Konfiguration konnte nicht gespeichert werden!"});
}

namespace {

struct MdeEntry {
    int id;
    int type;
    bool dropAfterMeas;
    bool print;
    const char* label;
    QStringList values;
};

// An MDE.CFG as the device writes it: menu ordinal -> [[id, type, keep, print, label, values or nil], ...].
QByteArray mdeFile(const QList<std::pair<int, QList<MdeEntry>>>& menus) {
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

const QByteArray MdeCfg = "/sdcard/MDE.CFG";

QByteArray standardMde() {
    return mdeFile(
        {{6,
          {{10, 1, true, false, "Kunde", {}},
           {2, 4, false, true, "Farbe", {"rot", "grün, hell", "sehr \"blau\""}},
           {1, 2, false, false, "Dicht", {}}}},
         {8, {{1, 1, false, false, "A", {}}, {2, 1, false, false, "B", {}}, {7, 3, false, true, "C", {}}}},
         {45, {{3, 1, false, false, "Einzeln", {}}}}});
}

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

void select(QTreeWidget* list, int group, int child) {
    list->setCurrentItem(list->topLevelItem(group)->child(child));
}

} // namespace

TEST(DvxMeasTextFrames, ListGroupsByMenuOrdersByIdAndDeletesFromTheDevice) {
    DeviceFixture dev(100, {{MdeCfg, standardMde()}});
    TFrm_DVXMeasText list(*dev.f.dm, QStringLiteral("Mobile Datenerfassung"), nullptr);
    init(list);
    EXPECT_FALSE(list.Panel1->isHidden());
    EXPECT_EQ(listed(list.LvMDE), QStringList({menuName(6), "1|Dicht|no|no|",
                                               "2|Farbe|no|yes|rot,\"grün, hell\",\"sehr \"\"blau\"\"\"",
                                               "10|Kunde|yes|no|", menuName(8), "1|A|no|no|", "2|B|no|no|",
                                               "7|C|no|yes|", menuName(45), "3|Einzeln|no|no|"}));

    // No answer: nothing deleted. Yes: the entry leaves the device's file.
    select(list.LvMDE, 0, 1);
    dev.f.ui.answers = {false};
    list.buDelete->click();
    EXPECT_EQ(dev.file(MdeCfg), standardMde());
    dev.f.ui.answers = {true};
    list.buDelete->click();
    EXPECT_EQ(dev.f.ui.questions.last(),
              QStringLiteral("Wollen Sie diesen Eintrag wirklich vom Gerät löschen?"));
    EXPECT_EQ(dev.f.ui.messages, QStringList{"Vorgang abgeschlossen!"});
    EXPECT_EQ(
        dev.file(MdeCfg),
        mdeFile(
            {{6, {{1, 2, false, false, "Dicht", {}}, {10, 1, true, false, "Kunde", {}}}},
             {8,
              {{1, 1, false, false, "A", {}}, {2, 1, false, false, "B", {}}, {7, 3, false, true, "C", {}}}},
             {45, {{3, 1, false, false, "Einzeln", {}}}}}));
    // The last entry of a menu: its group goes too.
    dev.settle();
    select(list.LvMDE, 2, 0);
    dev.f.ui.answers = {true};
    list.buDelete->click();
    EXPECT_EQ(list.LvMDE->topLevelItemCount(), 2);
    EXPECT_FALSE(dev.file(MdeCfg).contains("Einzeln"));

    // A refused write: the message, and the list shows what the device holds.
    dev.settle();
    const QByteArray held = dev.file(MdeCfg);
    ASSERT_EQ(dev.sim.control("raw w c2"), "ok");
    dev.f.ui.messages.clear();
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
    EXPECT_EQ(QProcess::execute(QStringLiteral("cmp"), {dev.f.ui.saveName, back}), 0);
    EXPECT_EQ(list.LvMDE->topLevelItemCount(), 3);

    // Files that are no measurement texts never reach the device.
    const QByteArray notTexts[] = {QByteArray("Kunde;Farbe\r\n"), QByteArray("\x93\x01\x02\x03", 4),
                                   QByteArray("\x81\x06\x91\x93\x01\x01", 6), QByteArray()};
    for (const QByteArray& bytes : notTexts) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        QFile bad(folder + QStringLiteral("/bad.MDE"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(bytes);
        bad.close();
        dev.f.ui.openName = bad.fileName();
        dev.f.ui.messages.clear();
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
    TFrm_DVXAddMeasText add(*dev.f.dm, list->MDE(), QStringLiteral("Texte hinzufügen"), nullptr);
    init(add);
    // The list frame goes; its model stays with the add frame.
    list.reset();
    // Offered menus in the model's order, none chosen.
    QStringList menus;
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
    for (const auto& p : proposals) {
        add.cobMenuItem->setCurrentIndex(add.cobMenuItem->findData(p.menu));
        EXPECT_EQ(add.lbID->text(), QLatin1String(p.id)) << p.menu;
    }
    add.buSave->click();
    EXPECT_EQ(dev.f.ui.messages.last(), QStringLiteral("Sie müssen zuerst eine Bezeichnung eintragen!"));

    // A signature has no flags.
    add.cbSave->setChecked(true);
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
    add.edDropDownValue->setText(QStringLiteral("GUT"));
    add.buAdd->click();
    EXPECT_EQ(dev.f.ui.messages, QStringList{"Der Eintrag befindet sich schon in der Auflistung!"});
    EXPECT_EQ(add.edDropDownValue->text(), QStringLiteral("GUT"));
    add.edDropDownValue->setText(QStringLiteral("schlecht, sehr"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(add.edDropDownValue, &enter);
    EXPECT_EQ(add.lboxDropDown->count(), 2);
    add.cbPrint->setChecked(true);
    dev.settle();
    add.buSave->click();
    quint32 menuId = 0;
    quint32 entryId = 0;
    add.GetMenuItemIds(menuId, entryId);
    EXPECT_EQ(menuId, 6u);
    EXPECT_EQ(entryId, 0u); // after an add nothing is selected

    // The device holds the new entry; a fresh list shows it, and edits it.
    TFrm_DVXMeasText fresh(*dev.f.dm, QStringLiteral("Mobile Datenerfassung"), nullptr);
    fresh.SetMdeIds(6, 11);
    init(fresh);
    EXPECT_EQ(
        listed(fresh.LvMDE).mid(0, 5),
        QStringList({menuName(6), "1|Dicht|no|no|", "2|Farbe|no|yes|rot,\"grün, hell\",\"sehr \"\"blau\"\"\"",
                     "10|Kunde|yes|no|", "11|Zustand|no|yes|Gut,\"schlecht, sehr\""}));
    fresh.GetSelectedMenuItem(menuId, entryId);
    EXPECT_EQ(menuId, 6u);
    EXPECT_EQ(entryId, 11u);

    TFrm_DVXAddMeasText edit(*dev.f.dm, fresh.MDE(), 6, 2, QStringLiteral("Texte bearbeiten"), nullptr);
    init(edit);
    EXPECT_FALSE(edit.cobMenuItem->isEnabled());
    EXPECT_EQ(edit.cobMenuItem->currentData().toUInt(), 6u);
    EXPECT_EQ(edit.lbID->text(), QStringLiteral("2"));
    EXPECT_EQ(edit.edName->text(), QStringLiteral("Farbe"));
    EXPECT_EQ(edit.cobTypes->currentIndex(), int(TFrm_DVXAddMeasText::Drop_Down));
    EXPECT_EQ(edit.lboxDropDown->count(), 3);
    edit.edName->setText(QStringLiteral("Farbton"));
    edit.lboxDropDown->item(0)->setSelected(true);
    edit.buDelete->click();
    dev.settle();
    edit.buSave->click();
    edit.GetMenuItemIds(menuId, entryId);
    EXPECT_EQ(entryId, 2u);
    TFrm_DVXMeasText again(*dev.f.dm, QStringLiteral("Mobile Datenerfassung"), nullptr);
    init(again);
    EXPECT_EQ(listed(again.LvMDE).at(2),
              QStringLiteral("2|Farbton|no|yes|\"grün, hell\",\"sehr \"\"blau\"\"\""));
}

TEST(DvxPageDeviceFrames, DisconnectWhileTheConfigurationEditorIsShownReturnsToTheAnalysisFrame) {
    // The device connects through the page; the page's parametrisation download serves the settings file.
    DvxFixture f;
    linkemu::Bus bus;
    auto adapter = bus.add({.proc_id = 0x2222000000000003ULL});
    bus.use_real_time(true);
    dvxsim::Simulator sim({"--cpu", "0x00C0FFEE12345678"});
    tlstest::TlsServer web{true};
    ASSERT_TRUE(web.ok());
    web.answer(QStringLiteral("GET /dvx/1.0/paramfiles/"), 200,
               dbtest::fileBytes(QFile::decodeName(SettingsParams)));
    const auto setFile = [&](const QByteArray& path, const QByteArray& content) {
        EXPECT_EQ(sim.control("file " + path.toStdString() + ' ' + wrapped(content).toHex().toStdString()),
                  "ok");
    };
    EXPECT_EQ(sim.control("set device_type 100"), "ok");
    EXPECT_EQ(sim.control("set version 1"), "ok");
    EXPECT_EQ(sim.control("file /dev_mode 01"), "ok");
    setFile("/sdcard/EXT/TOKEN.JWT", "eyJhbGciOiJIUzI1NiJ9.device.token");
    setFile("/sdcard/OPTIONS.CFG", allOptions(100));
    setFile("/sdcard/DEVICE.CFG", QByteArray("\x80", 1));
    const int fd = ::open(sim.port.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    adapter->set_flush_ms(8);
    adapter->carry(linkemu::Ir, fd);
    f.dm->SetCurrentDeviceType(100);
    f.dm->ConfigTexts.insert(QStringLiteral("Display"), QStringLiteral("Anzeige"));
    {
        TFrm_BasePageControl page(
            *f.dm, nullptr, TVKX_RestSettings{web.origin() + QStringLiteral("/dvx/1.0"), web.authority()});
        page.resize(900, 650);
        page.show();
        for (QAction* a : page.buConnect->PopupMenu()->actions())
            if (a->text() == QStringLiteral("Verbinden IR"))
                a->trigger();
        waitFor([&] { return page.pcMain->isTabVisible(page.pcMain->indexOf(page.tbsConfig)); });
        ASSERT_TRUE(page.pcMain->isTabVisible(page.pcMain->indexOf(page.tbsConfig)));

        // Settings tab, then the option's editor.
        page.pcMain->setCurrentWidget(page.tbsConfig);
        auto* overview = qobject_cast<TFrm_DVXConfig*>(page.activeFrame());
        ASSERT_NE(overview, nullptr);
        ASSERT_EQ(overview->optionBars().size(), 1);
        click(overview->optionBars().at(0));
        QApplication::processEvents();
        auto* editor = qobject_cast<TFrm_EditDVXConfig*>(page.activeFrame());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(page.frameList(),
                  QStringList({"Frm_DVXConfig=Geräteeinstellungen", "Frm_EditDVXConfig=Anzeige"}));
        EXPECT_EQ(editor->naviTexts(), QStringList({"Geräteeinstellungen -> ", "Anzeige -> "}));
        const QPointer<TFrm_EditDVXConfig> shown = editor;
        auto* contrast = editor->findChild<QLineEdit*>(
            QStringLiteral("ED%1").arg(DeviceFixture::keyOf(QStringLiteral("contrast"))));
        ASSERT_NE(contrast, nullptr);
        contrast->setText(QStringLiteral("-5"));

        // The device goes while the editor holds an edited value.
        f.ui.messages.clear();
        ASSERT_EQ(sim.control("vanish"), "ok");
        waitFor([&] {
            return f.ui.messages.contains(QStringLiteral("Die Verbindung zum Gerät wurde getrennt!"));
        });
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull());
        EXPECT_EQ(page.pcMain->currentWidget(), page.tbsAnalysis);
        ASSERT_NE(page.activeFrame(), nullptr);
        EXPECT_EQ(page.activeFrame()->objectName(), QStringLiteral("Frm_DVXAnalysis"));
        EXPECT_EQ(page.frameList(), QStringList{"Frm_DVXAnalysis=Übersicht"});
    }
    adapter->carry(linkemu::Ir, -1);
    ::close(fd);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Reads a DVX measurement file into a TVKX_DVX_MEAS. The file is a MessagePack sequence of blocks,
 * each an array whose element 0 is its kind. LoadFromBytes first runs FileSurvey over every block;
 * the survey picks the reading language from the Austrian rating and counts the samples of each
 * phase. MeasFileReading then walks the blocks in order. TIME sets the reference that later
 * offsets are added to. PHASE opens a phase whose result, event and per-channel sample tables are
 * filled by the blocks after it. Sample rows are collected in row storage and handed to their
 * tables at the end, even when the read throws.
 */
#include "TVKX_DVX_MEAS_Import.h"

#include "LanguageTexts.h"
#include "TRenderSignature.h"
#include "TVKX_DVX_ENUM_Trans.h"
#include "TVKX_DVX_Resultfield.h"
#include "TVKX_QMsgPack.h"

#include <QIODevice>
#include <QtDebug>

#include <algorithm>
#include <bit>
#include <limits>

namespace {

using namespace MsgNode;

// Block kinds.
enum : std::int64_t {
    BlockId = 0,
    BlockEnd = 1,
    BlockTime = 2,
    BlockHeader = 3,
    BlockEvent = 4,
    BlockResult = 5,
    BlockPhase = 6,
    BlockData = 7,
    BlockDoc = 9,
};

// Header ids.
enum : std::int64_t { HeaderDevType = 0, HeaderFwVersion = 1, HeaderSerial = 2, HeaderMenu = 3 };

// The result that marks a measurement rated by the Austrian rules.
constexpr std::int64_t kResultAustrianRating = 48;
// Language numbers as SprachNr gives them.
constexpr int German = 1, Austrian = 10;

// Times are wall-clock milliseconds since 1970-01-01; before the file sets its start, they count from the
// zero of the stored date-times, 1899-12-30.
constexpr std::int64_t kDateZeroMs = -2209161600000;

QDateTime timeOf(std::int64_t ms) {
    // Stored times are treated as UTC.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

std::int64_t addChecked(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // An overflowing sum throws EMeasFileError instead of wrapping.
    if (__builtin_add_overflow(a, b, &sum))
        throw EMeasFileError("Time out of range");
    return sum;
}

QList<FieldDef> headerFields() {
    // The column order must match the record built in FillVTHeader.
    return {{QStringLiteral("Messfunktion"), TFieldType::ftString, 50},
            {QStringLiteral("MenueNr"), TFieldType::ftInteger},
            {QStringLiteral("Seriennummer"), TFieldType::ftString, 10},
            {QStringLiteral("Geraetetyp"), TFieldType::ftString, 4},
            {QStringLiteral("SWVersion"), TFieldType::ftString, 10},
            {QStringLiteral("Startdatum"), TFieldType::ftDate},
            {QStringLiteral("Startzeit"), TFieldType::ftTime},
            {QStringLiteral("Stopdatum"), TFieldType::ftDate},
            {QStringLiteral("Stopzeit"), TFieldType::ftTime},
            {QStringLiteral("Bewertung"), TFieldType::ftVariant}};
}

QList<FieldDef> resultFields() {
    // The column order must match the record built in readResults.
    return {{QStringLiteral("Phase_ID"), TFieldType::ftInteger},
            {QStringLiteral("Phase"), TFieldType::ftString, 40},
            {QStringLiteral("Timestamp"), TFieldType::ftDateTime},
            {QStringLiteral("ErgEnum"), TFieldType::ftInteger},
            {QStringLiteral("BezErg"), TFieldType::ftString, 60},
            {QStringLiteral("ErgTyp"), TFieldType::ftString, 40},
            {QStringLiteral("ErgUnit"), TFieldType::ftString, 10},
            {QStringLiteral("ErgValue"), TFieldType::ftVariant}};
}

QList<FieldDef> eventFields() {
    // The column order must match the record built in readEvent.
    return {{QStringLiteral("Phase_ID"), TFieldType::ftInteger},
            {QStringLiteral("Phase"), TFieldType::ftString, 40},
            {QStringLiteral("Timestamp"), TFieldType::ftDateTime},
            {QStringLiteral("Event_ID"), TFieldType::ftInteger},
            {QStringLiteral("Event"), TFieldType::ftString, 40}};
}

// The fixed columns of a channel table; the configuration columns follow.
enum ChannelColumn {
    // These enumerators are indices into channelFields, so both must keep the same order.
    ChPhaseId,
    ChPhase,
    ChChannelId,
    ChChannelName,
    ChRefTime,
    ChTimestamp,
    ChValue1,
    ChValue2
};
QList<FieldDef> channelFields() {
    return {{QStringLiteral("Phase_ID"), TFieldType::ftInteger},
            {QStringLiteral("Phase"), TFieldType::ftString, 40},
            {QStringLiteral("Channel_ID"), TFieldType::ftInteger},
            {QStringLiteral("Channel_Name"), TFieldType::ftString, 40},
            {QStringLiteral("Ref_Time"), TFieldType::ftLargeint},
            {QStringLiteral("Timestamp"), TFieldType::ftDateTime},
            {QStringLiteral("Value1"), TFieldType::ftFloat},
            {QStringLiteral("Value2"), TFieldType::ftFloat}};
}

QList<FieldDef> docFields() {
    return {{QStringLiteral("Doc_ID"), TFieldType::ftInteger},
            {QStringLiteral("Doc_Type"), TFieldType::ftInteger},
            {QStringLiteral("Doc_Print"), TFieldType::ftBoolean},
            {QStringLiteral("Doc_Label"), TFieldType::ftString, 100},
            {QStringLiteral("Doc_Value"), TFieldType::ftVariant},
            {QStringLiteral("Doc_Blob"), TFieldType::ftBlob}};
}

std::unique_ptr<MemTable> newTable(const QString& name, const QList<FieldDef>& fields) {
    auto table = std::make_unique<MemTable>(name);
    table->setFields(fields);
    table->open();
    return table;
}

// Name of a channel configuration key: its constant name; keys without one are numbered.
QString configName(std::int64_t key) {
    // Only keys 0 to 255 are looked up; key 300, or a key with no name, becomes "MEAS_CH_CFG_300"
    // or the like.
    const QString name = key >= 0 && key <= 0xff
                             ? TVKX_DVX_ENUM_Trans::GetEnumTrans(DvxEnum::meas_ch_cfg, unsigned(key))
                             : QString();
    return name.isEmpty() ? QStringLiteral("MEAS_CH_CFG_%1").arg(key) : name;
}

QString enumName(DvxEnum e, std::int64_t ordinal, const LanguageTexts& texts) {
    return TVKX_DVX_ENUM_Trans::DisplayName(e, unsigned(std::uint64_t(ordinal)), texts);
}

// What the reader learns of the blocks while the file is checked, before it reads them: whether the
// measurement is rated by the Austrian rules (the first RESULT block that carries the rating decides the
// language of the whole read) and how many sample blocks and samples each phase has, so that its channel
// tables can be sized once.
struct FileSurvey {
    bool austrian = false;
    bool rated = false;
    // By phase as the reader numbers them, in file order; the first for samples before any phase.
    struct Phase {
        std::size_t blocks = 0;
        std::size_t samples = 0;
    };
    std::vector<Phase> phases{1};

    // Returns false only for a block that is not an array, which is also where the reader stops.
    bool operator()(const msgpack::object& block) {
        // The reader reads no further either.
        if (!isArray(block))
            return false;
        const std::uint32_t size = block.via.array.size;
        // A block without an integer kind is skipped, and the scan goes on.
        if (size == 0 || !isInteger(block.via.array.ptr[0]))
            return true;
        switch (asInteger(block.via.array.ptr[0])) {
        case BlockPhase:
            phases.emplace_back();
            break;
        case BlockData:
            // blocks counts the phase's DATA blocks; samples counts the map entries across all of
            // them.
            if (size >= 3 && isMap(block.via.array.ptr[2])) {
                ++phases.back().blocks;
                phases.back().samples += block.via.array.ptr[2].via.map.size;
            }
            break;
        case BlockResult:
            // Once one RESULT block has carried the rating, later RESULT blocks are not looked at.
            if (!rated && size >= 3)
                rate(block.via.array.ptr[2]);
            break;
        default:
            break;
        }
        return true;
    }

private:
    void rate(const msgpack::object& results) {
        const msgpack::object* rating = find(results, kResultAustrianRating);
        if (!rating)
            return;
        rated = true;
        // A boolean rating is taken as it is and an integer counts when it is nonzero; any other
        // type still marks the file as rated, but not Austrian.
        if (rating->type == msgpack::type::BOOLEAN)
            austrian = rating->via.boolean;
        else
            austrian = isInteger(*rating) && asInteger(*rating) != 0;
    }
};

} // namespace

// Linear search that returns the first channel with this id, or null.
const TVKX_DVX_ChannelDes* TVKX_DVX_Phase::channel(std::int64_t id) const {
    for (const TVKX_DVX_ChannelDes& c : ChannelsDes)
        if (c.ID == id)
            return &c;
    return nullptr;
}

// Start and end stay at the date zero until TIME and END blocks set them; the global result table
// and the text table always exist.
TVKX_DVX_MEAS::TVKX_DVX_MEAS()
    : StartTime(timeOf(kDateZeroMs)), EndTime(timeOf(kDateZeroMs)),
      m_globalResults(newTable(QStringLiteral("ResultData_Global"), resultFields())),
      m_doc(newTable(QStringLiteral("MeasTexte"), docFields())) {}

TVKX_DVX_MEAS::~TVKX_DVX_MEAS() = default;

void TVKX_DVX_MEAS::SetVTHeader(MemTable& vtHeader) {
    // Must be called before FillVTHeader, which appends a record in these columns.
    vtHeader.setFields(headerFields());
    vtHeader.open();
}

void TVKX_DVX_MEAS::FillVTHeader(MemTable& vtHeader) const {
    QVariant menu;
    // Without a menu, that is with a negative MeasFunctionEnumID, the menu column stays null.
    if (MeasFunctionEnumID >= 0) {
        // The device type's digits followed by the menu's: 100 and 7 give 1007.
        bool ok = false;
        const int number = (QString::number(DeviceType) + QString::number(MeasFunctionEnumID)).toInt(&ok);
        // toInt fails when the joined digits exceed an int: device type 100 and menu 99999999 give
        // 10099999999, which is logged and leaves the column null.
        if (ok)
            menu = number;
        else
            qWarning().noquote() << QStringLiteral("Menu number of device type %1 and menu %2 out of range")
                                        .arg(DeviceType)
                                        .arg(MeasFunctionEnumID);
    }
    // The serial is zero-padded to five digits, so device type 100 with serial 42 gives
    // "100/00042"; the rating column is an empty text.
    vtHeader.appendRecord({MeasFunction, menu,
                           QStringLiteral("%1/%2").arg(DeviceType).arg(DeviceSerial, 5, 10, QLatin1Char('0')),
                           QString::number(DeviceType), QString::number(VersionNo), StartTime.date(),
                           StartTime.time(), EndTime.date(), EndTime.time(), QString(QLatin1String(""))});
}

std::vector<MemTable*> TVKX_DVX_MEAS::GetVTResultData() const {
    std::vector<MemTable*> tables;
    // The global table is listed only when it holds rows, while each phase's table is listed even
    // when empty.
    if (m_globalResults->storedRowCount() > 0)
        tables.push_back(m_globalResults.get());
    for (const auto& phase : Phases)
        tables.push_back(phase->VTResultData.get());
    return tables;
}

std::vector<MemTable*> TVKX_DVX_MEAS::GetVTEventData() const {
    std::vector<MemTable*> tables;
    for (const auto& phase : Phases)
        tables.push_back(phase->VTEventData.get());
    return tables;
}

QList<FieldDef> TVKX_DVX_MEAS::ChannelDataFields() {
    return channelFields();
}

std::vector<MemTable*> TVKX_DVX_MEAS::GetVTMeasData() const {
    std::vector<MemTable*> tables;
    for (const auto& phase : Phases)
        for (const auto& [channel, table] : phase->VTMeasList)
            tables.push_back(table.get());
    return tables;
}

// One read of a parsed file into a measurement.
class MeasFileReading {
public:
    MeasFileReading(TVKX_DVX_MEAS& meas, const LanguageTexts& texts,
                    const TVKX_DVX_MEAS::ChannelNames* channelNames, std::vector<FileSurvey::Phase> phases)
        : m_meas(meas), m_texts(texts), m_channelNames(channelNames), m_result(texts),
          m_global(QStringLiteral("Global")), m_sizes(std::move(phases)) {}

    // Each block is built and read in turn, in storage the next one reuses.
    void read(TVKX_QMsgPackSequence& file, bool onlyHeader) {
        try {
            for (std::size_t i = 0; i < file.Count(); ++i) {
                const msgpack::object& block = file.Next();
                // Whatever follows the blocks is not read.
                if (!isArray(block))
                    break;
                const msgpack::object& kind = item(block, 0);
                if (!isInteger(kind))
                    continue;
                const std::int64_t k = asInteger(kind);
                // Kinds 0 through 9 are counted, the unnamed 8 included; other kinds are passed on
                // uncounted and ignored.
                if (k >= BlockId && k <= BlockDoc)
                    ++m_meas.Blocks;
                readBlock(block, k, onlyHeader);
            }
        } catch (...) {
            // Rows collected so far still reach their tables before the exception leaves.
            flushSamples();
            throw;
        }
        flushSamples();
    }

private:
    // The sample rows of one channel table, collected in the table's row storage and handed back at the
    // end. All rows share the phase's and the channel's columns, kept once; each sample writes its reference
    // time, time stamp and values straight into its row's slots.
    struct Samples {
        MemTable* table;
        MemTableRows rows;
        int refTime, timestamp, value1, value2; // slots of the sample's own fields
    };
    // A sample value as the float field keeps it: present or null.
    struct Value {
        double value = 0;
        bool present = false;
    };

    QDateTime at(const msgpack::object& offset) const {
        // Offsets are milliseconds from m_reference: a reference of 60000 and an offset of 250
        // give 60250.
        return timeOf(addChecked(m_reference, asInteger(offset)));
    }

    void readBlock(const msgpack::object& block, std::int64_t kind, bool onlyHeader) {
        switch (kind) {
        case BlockId:
            m_meas.Offset = std::uint32_t(asInteger(item(block, 1)));
            // A later firmware-version header entry overwrites this.
            m_meas.VersionNo = std::uint32_t(asInteger(item(block, 2)));
            return;
        case BlockEnd:
            m_meas.EndTime = at(item(block, 1));
            return;
        case BlockTime: {
            std::int64_t ms = 0;
            // TIME carries seconds, which become milliseconds (60 gives 60000); the value becomes
            // both the reference for later offsets and the start time.
            if (__builtin_mul_overflow(asInteger(item(block, 2)), std::int64_t(1000), &ms))
                throw EMeasFileError("Time out of range");
            m_reference = ms;
            m_meas.StartTime = timeOf(ms);
            return;
        }
        case BlockHeader:
            readHeader(block);
            return;
        case BlockResult:
            // In a header-only read no phase exists, so every result goes to the global table.
            readResults(block, onlyHeader ? nullptr : m_phase);
            return;
        case BlockDoc:
            readDoc(item(block, 2));
            return;
        default:
            break;
        }
        // A header-only read stops here, before events, phases and samples.
        if (onlyHeader)
            return;
        switch (kind) {
        case BlockEvent:
            readEvent(block);
            return;
        case BlockPhase:
            readPhase(block);
            return;
        case BlockData:
            readSamples(block);
            return;
        default:
            return; // extensions and unknown kinds
        }
    }

    void readHeader(const msgpack::object& block) {
        m_meas.Header.timeStamp = at(item(block, 1));
        const msgpack::object& map = item(block, 2);
        if (!isMap(map))
            throw EInvalidCast();
        for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
            const msgpack::object_kv& kv = map.via.map.ptr[i];
            Tvkx_DVX_HeaderDes des;
            des.ID = asInteger(kv.key);
            des.Name = enumName(DvxEnum::meas_header, des.ID, m_texts);
            // The menu entry holds an ordinal that is translated to its name; every other entry is
            // already text.
            if (des.ID == HeaderMenu) {
                des.EnumID = asInteger(kv.val);
                des.Value = enumName(DvxEnum::menu, des.EnumID, m_texts);
            } else {
                des.Value = asString(kv.val);
            }
            // A duplicate id throws, but the entries added before it stay in the header.
            if (m_meas.Header.HeaderDes.count(des.ID))
                throw EMeasFileError(QStringLiteral("Duplicate header id %1").arg(des.ID).toStdString());
            const Tvkx_DVX_HeaderDes& added = m_meas.Header.HeaderDes.emplace(des.ID, des).first->second;
            switch (added.ID) {
            case HeaderDevType:
                m_meas.DeviceType = number(added.Value);
                break;
            case HeaderFwVersion:
                m_meas.VersionNo = number(added.Value);
                break;
            case HeaderSerial:
                m_meas.DeviceSerial = number(added.Value);
                break;
            case HeaderMenu:
                m_meas.MeasFunction = added.Value;
                m_meas.MeasFunctionEnumID = added.EnumID;
                break;
            default:
                break;
            }
        }
    }

    // A header number given as text, kept in 32 bits.
    static std::uint32_t number(const QString& text) {
        // Text that is not an integer throws, the empty text included.
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        if (!ok)
            throw EMeasFileError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
        // Only the low 32 bits are kept: "4294967297" gives 1 and "-1" gives 4294967295.
        return std::uint32_t(n);
    }

    void readResults(const msgpack::object& block, TVKX_DVX_Phase* phase) {
        const QDateTime time = at(item(block, 1));
        const msgpack::object& map = item(block, 2);
        if (!isMap(map))
            throw EInvalidCast();
        // Without a phase, the rows go to the global table with a null phase id and the name
        // "Global".
        MemTable& table = phase ? *phase->VTResultData : *m_meas.m_globalResults;
        const QVariant phaseId = phase ? QVariant(qlonglong(phase->ID)) : QVariant();
        const QString& phaseName = phase ? phase->PhaseType : m_global;
        for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
            const msgpack::object_kv& kv = map.via.map.ptr[i];
            const std::int64_t id = asInteger(kv.key);
            try {
                // The one result field object is refilled for each result, and its name, type,
                // unit and value are read back straight after.
                m_result.SetResultFieldValues(id, kv.val);
            } catch (const ResultFieldError& e) {
                // One value the device should not have sent does not cost the whole measurement.
                qWarning().noquote()
                    << QStringLiteral("Result %1 left out: %2").arg(id).arg(QString::fromUtf8(e.what()));
                continue;
            }
            table.appendRecord({phaseId, phaseName, time, qlonglong(id), m_result.Name(),
                                m_result.ValueTypeName(), m_result.ResultUnit(), m_result.value()});
        }
    }

    void readDoc(const msgpack::object& doc) {
        // A text payload that is not a five-element array is ignored without an error.
        if (!isArray(doc) || doc.via.array.size != 5)
            return;
        const std::int64_t type = asInteger(item(doc, 1));
        QVariant blob;
        // Only the low byte of the type is compared; 3 is the same ordinal as
        // TVKX_DVX_Mde_Entry::TypeSignature.
        if (std::uint8_t(type) == 3) {
            const QByteArray png = TRenderSignature().RenderPng(asBytes(item(doc, 4)));
            // An empty rendering leaves the blob column null, while the raw value still goes to
            // Doc_Value.
            if (!png.isEmpty())
                blob = png;
        }
        m_meas.m_doc->appendRecord({qlonglong(asInteger(item(doc, 0))), qlonglong(type),
                                    asBoolean(item(doc, 2)), asString(item(doc, 3)), asVariant(item(doc, 4)),
                                    blob});
    }

    void readEvent(const msgpack::object& block) {
        // An event before the first phase has no phase to belong to.
        if (!m_phase)
            return;
        // Each event also moves its phase's time stamp.
        m_phase->timeStamp = at(item(block, 1));
        const std::int64_t event = asInteger(item(block, 2));
        m_phase->VTEventData->appendRecord({qlonglong(m_phase->ID), m_phase->PhaseType, m_phase->timeStamp,
                                            qlonglong(event), enumName(DvxEnum::meas_event, event, m_texts)});
    }

    void readPhase(const msgpack::object& block) {
        const QDateTime time = at(item(block, 1));
        const msgpack::object& payload = item(block, 2);
        auto phase = std::make_unique<TVKX_DVX_Phase>();
        // Element 0 of the payload is the phase id and element 1 is its map of channels.
        phase->ID = asInteger(item(payload, 0));
        phase->PhaseType = enumName(DvxEnum::meas_phase, phase->ID, m_texts);
        phase->timeStamp = time;
        const msgpack::object& channels = item(payload, 1);
        if (!isMap(channels))
            throw EInvalidCast();
        for (std::uint32_t i = 0; i < channels.via.map.size; ++i) {
            const msgpack::object_kv& kv = channels.via.map.ptr[i];
            TVKX_DVX_ChannelDes des;
            des.ID = asInteger(kv.key);
            // A channel id repeated within one phase throws.
            if (phase->channel(des.ID))
                throw EMeasFileError(QStringLiteral("Duplicate channel %1").arg(des.ID).toStdString());
            if (!isMap(kv.val))
                throw EInvalidCast();
            for (std::uint32_t m = 0; m < kv.val.via.map.size; ++m) {
                const msgpack::object_kv& cfg = kv.val.via.map.ptr[m];
                TVKX_DVX_CannelMode mode;
                mode.NameID = asInteger(cfg.key);
                mode.Name = configName(mode.NameID);
                mode.ValueID = asInteger(cfg.val);
                mode.Value = enumName(DvxEnum::meas_mode, mode.ValueID, m_texts);
                des.Modes.push_back(mode);
            }
            phase->ChannelsDes.push_back(std::move(des));
        }
        // Table names count phases from zero, so the first phase's tables are ResultData_Phase0
        // and EventData_Phase0.
        const int position = int(m_meas.Phases.size());
        phase->VTResultData = newTable(QStringLiteral("ResultData_Phase%1").arg(position), resultFields());
        phase->VTEventData = newTable(QStringLiteral("EventData_Phase%1").arg(position), eventFields());
        m_meas.Phases.push_back(std::move(phase));
        // The results, events and samples that follow belong to this phase until the next PHASE
        // block.
        m_phase = m_meas.Phases.back().get();
    }

    void readSamples(const msgpack::object& block) {
        // Samples before the first phase have no phase to belong to.
        if (!m_phase)
            return;
        const msgpack::object& offset = item(block, 1);
        // The raw offset goes to Ref_Time and the absolute time in milliseconds goes to Timestamp.
        const qlonglong refTime = asInteger(offset);
        // The time stamp as the row storage keeps a date-time.
        const qint64 stamp = at(offset).toMSecsSinceEpoch();
        const msgpack::object& map = item(block, 2);
        if (!isMap(map))
            throw EInvalidCast();
        for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
            const msgpack::object_kv& kv = map.via.map.ptr[i];
            // Throws for a channel that the current phase does not declare.
            Samples& samples = samplesOf(asInteger(kv.key));
            // Both values are read before the row is added, so a bad one adds no part of a row.
            Value value1, value2;
            // An array gives both values; a single value fills only Value1 and leaves Value2 null.
            if (isArray(kv.val)) {
                value1 = sample(item(kv.val, 0));
                value2 = sample(item(kv.val, 1));
            } else {
                value1 = sample(kv.val);
            }
            const MemTableRows::Appended row = samples.rows.appendRow();
            row.cells[samples.refTime] = refTime;
            row.present[samples.refTime] = 1;
            row.cells[samples.timestamp] = stamp;
            row.present[samples.timestamp] = 1;
            // The double's bits are stored in the 64-bit cell, with a separate presence flag.
            row.cells[samples.value1] = std::bit_cast<qint64>(value1.value);
            row.present[samples.value1] = value1.present;
            row.cells[samples.value2] = std::bit_cast<qint64>(value2.value);
            row.present[samples.value2] = value2.present;
        }
    }

    static Value sample(const msgpack::object& v) {
        // Numbers are taken directly; any other kind goes through the float conversion, and one
        // that fails to convert gives a null value.
        if (isFloat(v) || isInteger(v))
            return {asDouble(v), true};
        const QVariant converted = MemTable::convert(TFieldType::ftFloat, asVariant(v));
        if (!converted.isValid())
            return {};
        return {converted.toDouble(), true};
    }

    Samples& samplesOf(std::int64_t channel) {
        // The key includes the phase, so a channel number met in two phases gets two separate
        // tables.
        const auto key = std::make_pair(m_phase, channel);
        const auto found = m_samples.find(key);
        if (found != m_samples.end())
            return found->second;

        const TVKX_DVX_ChannelDes* des = m_phase->channel(channel);
        if (!des)
            throw EMeasFileError("Eintrag nicht gefunden");
        // Every configuration key of the phase's channels gets a column, in the order they appear.
        QList<FieldDef> fields = channelFields();
        // The config names of all the phase's channels become columns once each, in first-seen
        // order: modes A and B on one channel and B and C on another give A, B and C.
        for (const TVKX_DVX_ChannelDes& c : m_phase->ChannelsDes)
            for (const TVKX_DVX_CannelMode& mode : c.Modes) {
                bool present = false;
                for (const FieldDef& f : fields)
                    present = present || f.name == mode.Name;
                if (!present)
                    fields.append(FieldDef(mode.Name, TFieldType::ftString, 20));
            }
        // This is the same zero-based position readPhase used for the phase's other tables.
        const int position = int(m_meas.Phases.size()) - 1;
        auto& table = m_phase->VTMeasList[channel];
        table = newTable(QStringLiteral("MeasData_Phase%1_Channel%2").arg(position).arg(channel), fields);

        QString name;
        // Without a names map the name is empty; with one, a channel that is missing from it is
        // named by its number.
        if (m_channelNames)
            name = m_channelNames->value(channel, QString::number(channel));
        else
            name = QLatin1String("");
        MemTable::Row pattern(fields.size());
        pattern[ChPhaseId] = qlonglong(m_phase->ID);
        pattern[ChPhase] = m_phase->PhaseType;
        pattern[ChChannelId] = MemTable::convert(TFieldType::ftInteger, qlonglong(channel));
        pattern[ChChannelName] = name;
        // Only this channel's own modes get values; the other config columns stay null.
        for (const TVKX_DVX_CannelMode& mode : des->Modes)
            pattern[table->fieldIndex(mode.Name)] = mode.Value;
        MemTableRows rows = table->takeRows();
        // The fixed columns hold one value shared by every row; only the four sample columns vary
        // per row.
        for (int f = 0; f < fields.size(); ++f)
            if (f != ChRefTime && f != ChTimestamp && f != ChValue1 && f != ChValue2)
                rows.shareValue(f, pattern[f]);
        // Each sample block of the phase normally has one sample of each channel; the phase's channel tables
        // together are sized for no more rows than its samples.
        if (m_meas.Phases.size() < m_sizes.size()) {
            // Slot 0 of the survey is for samples before any phase, so the current phase's slot is
            // Phases.size(). With 100 blocks and 300 samples over three channels, each channel
            // reserves 100 rows, and a fourth channel would reserve 0.
            FileSurvey::Phase& size = m_sizes[m_meas.Phases.size()];
            const std::size_t expected =
                std::min({size.blocks, size.samples, std::size_t(std::numeric_limits<int>::max())});
            size.samples -= expected;
            rows.reserve(int(expected));
        }
        // The sample's own fields, all among the cells.
        Q_ASSERT(rows.kind(ChRefTime) == MemTableRows::Kind::Whole &&
                 rows.kind(ChTimestamp) == MemTableRows::Kind::Stamp &&
                 rows.kind(ChValue1) == MemTableRows::Kind::Real &&
                 rows.kind(ChValue2) == MemTableRows::Kind::Real);
        const int refTime = rows.slot(ChRefTime), timestamp = rows.slot(ChTimestamp);
        const int value1 = rows.slot(ChValue1), value2 = rows.slot(ChValue2);
        return m_samples
            .emplace(key, Samples{table.get(), std::move(rows), refTime, timestamp, value1, value2})
            .first->second;
    }

    void flushSamples() {
        for (auto& [key, samples] : m_samples)
            samples.table->adoptRows(std::move(samples.rows));
        m_samples.clear();
    }

    TVKX_DVX_MEAS& m_meas;
    const LanguageTexts& m_texts;
    const TVKX_DVX_MEAS::ChannelNames* m_channelNames;
    TVKX_DVX_Resultfield m_result;
    const QString m_global;
    // Offsets read before any TIME block count from the date zero.
    std::int64_t m_reference = kDateZeroMs;
    TVKX_DVX_Phase* m_phase = nullptr;
    std::map<std::pair<TVKX_DVX_Phase*, std::int64_t>, Samples> m_samples;
    std::vector<FileSurvey::Phase> m_sizes; // by phase number, from the survey
};

TVKX_DVX_MEAS_Import::TVKX_DVX_MEAS_Import(int SprachNr) : SprachNr(SprachNr) {}

TVKX_DVX_MEAS_Import::~TVKX_DVX_MEAS_Import() = default;

const LanguageTexts& TVKX_DVX_MEAS_Import::texts(int language) {
    // Texts are created on first use for each language and kept on the importer, so the reference
    // handed out stays valid while it lives.
    auto& loaded = m_texts[language];
    if (!loaded)
        loaded = std::make_unique<LanguageTexts>(language);
    return *loaded;
}

bool TVKX_DVX_MEAS_Import::LoadFromStream(QIODevice& dataStream, bool onlyHeader) {
    // Reads every byte from the stream's current position onward.
    return LoadFromBytes(dataStream.readAll(), onlyHeader);
}

bool TVKX_DVX_MEAS_Import::LoadFromBytes(const QByteArray& data, bool onlyHeader) {
    // The previous measurement is replaced at once, even when this read later throws.
    m_meas = std::make_unique<TVKX_DVX_MEAS>();
    // The whole file is checked before anything is read; a file of one block is read like any other.
    TVKX_QMsgPackSequence file;
    FileSurvey survey;
    // std::ref lets the scan fill this survey itself instead of a copy of it.
    file.Scan(data, std::ref(survey));
    // A request for Austrian is read in German unless the file is rated Austrian; a file rated
    // Austrian is read in Austrian whatever was asked. SprachNr 10 with an unrated file gives 1.
    int language = SprachNr == Austrian ? German : SprachNr;
    if (survey.austrian)
        language = Austrian;
    m_meas->Language = language;
    // MeasDic may be null, and then every channel name is empty.
    MeasFileReading(*m_meas, texts(language), MeasDic.get(), std::move(survey.phases)).read(file, onlyHeader);
    // Returns true when the read succeeds; a bad file throws instead of returning false.
    return true;
}

#pragma once

// The reader of DVX measurement files (*.KJW): a sequence of MessagePack blocks [kind, time offset in ms,
// payload] becomes a header row, result, event and sampled channel-data tables per phase, and the
// documentation texts, with every enumeration ordinal shown by its display name and every result typed.
//
// Each read builds a measurement of its own (TVKX_DVX_MEAS, owning all its tables) in the language it is
// given, so readers on several threads share nothing.

#include "MemTable.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

class LanguageTexts;
class QIODevice;

// A measurement file that cannot be read: a repeated header id or channel description, sampled data of a
// channel the phase does not describe, a time out of range, a header number that is no number.
class EMeasFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry of the measurement header.
struct Tvkx_DVX_HeaderDes {
    std::int64_t ID = 0;
    QString Name;             // display name of the header id
    QString Value;            // the value as text; for the menu its display name
    std::int64_t EnumID = -1; // the menu ordinal for the menu entry, else -1
};

struct TVKX_DVX_Header {
    QDateTime timeStamp;
    std::map<std::int64_t, Tvkx_DVX_HeaderDes> HeaderDes;
};

// One configuration value of a channel in a phase (its measuring mode, its resolution).
struct TVKX_DVX_CannelMode {
    std::int64_t NameID = 0;
    QString Name; // the key's constant name, also the name of its column in the channel data
    std::int64_t ValueID = 0;
    QString Value; // display name of the value as a measuring mode
};

struct TVKX_DVX_ChannelDes {
    std::int64_t ID = 0;
    std::vector<TVKX_DVX_CannelMode> Modes; // in file order
};

// One phase of the measurement with its results, events and one table of samples per channel.
class TVKX_DVX_Phase {
public:
    std::int64_t ID = 0;
    QString PhaseType; // display name of the phase
    QDateTime timeStamp;
    std::vector<TVKX_DVX_ChannelDes> ChannelsDes; // in file order, ids unique
    std::unique_ptr<MemTable> VTResultData;
    std::unique_ptr<MemTable> VTEventData;
    std::map<std::int64_t, std::unique_ptr<MemTable>> VTMeasList; // by channel id

    const TVKX_DVX_ChannelDes* channel(std::int64_t id) const;
};

// One measurement as read from a file.
class TVKX_DVX_MEAS {
public:
    // Channel id -> channel name, for the Channel_Name column of the samples.
    using ChannelNames = QHash<std::int64_t, QString>;

    TVKX_DVX_MEAS();
    ~TVKX_DVX_MEAS();
    TVKX_DVX_MEAS(const TVKX_DVX_MEAS&) = delete;
    TVKX_DVX_MEAS& operator=(const TVKX_DVX_MEAS&) = delete;

    QDateTime StartTime;
    QDateTime EndTime;
    QString MeasFunction;
    std::int64_t MeasFunctionEnumID = -1; // the menu ordinal; -1 while the header names none
    std::vector<std::unique_ptr<TVKX_DVX_Phase>> Phases;
    std::uint32_t DeviceType = 0;
    std::uint32_t DeviceSerial = 0;
    std::uint32_t Offset = 0;
    std::uint32_t VersionNo = 0;
    TVKX_DVX_Header Header;
    // The language the display names were given in (10 for a measurement rated by the Austrian rules).
    int Language = 1;
    // Blocks of the measurement kinds (identity to text) the read met, read or skipped by its kind of read;
    // none: the file holds no measurement.
    std::size_t Blocks = 0;

    // The documentation texts ("MeasTexte").
    MemTable* vtDoc() const { return m_doc.get(); }
    // Results outside any phase ("ResultData_Global").
    MemTable* vtGlobalResults() const { return m_globalResults.get(); }

    // Adds the header columns to an empty, closed table and opens it.
    static void SetVTHeader(MemTable& vtHeader);
    // The fixed columns every channel-data table begins with.
    static QList<FieldDef> ChannelDataFields();
    // Appends the measurement's header row.
    void FillVTHeader(MemTable& vtHeader) const;

    // The global results when there are any, then each phase's results.
    std::vector<MemTable*> GetVTResultData() const;
    std::vector<MemTable*> GetVTEventData() const;
    // Each phase's channel tables, by phase and channel id.
    std::vector<MemTable*> GetVTMeasData() const;

private:
    friend class MeasFileReading;
    std::unique_ptr<MemTable> m_globalResults;
    std::unique_ptr<MemTable> m_doc;
};

class TVKX_DVX_MEAS_Import {
public:
    // Display names are given in language SprachNr (1 Deutsch .. 10 Österreich), the program's language,
    // except that a measurement rated by the Austrian rules reads in Austrian German, and any other in German
    // while the program shows Austrian German.
    explicit TVKX_DVX_MEAS_Import(int SprachNr = 1);
    ~TVKX_DVX_MEAS_Import();

    int SprachNr;
    // Optional channel names; without them Channel_Name stays empty.
    std::shared_ptr<const TVKX_DVX_MEAS::ChannelNames> MeasDic;

    // Reads the measurement file from the stream's position into a new measurement, replacing the previous
    // one: in full, or only its header, results (all as global ones) and documentation texts. Failures throw
    // (EMeasFileError, the errors of TVKX_QMsgPack.h, MemTableError); what was read before stays in Meas().
    // A single result of a kind its id does not take is logged and left out.
    bool LoadFromStream(QIODevice& dataStream, bool onlyHeader);
    bool LoadFromBytes(const QByteArray& data, bool onlyHeader);

    // The measurement of the last read (null before the first).
    TVKX_DVX_MEAS* Meas() const { return m_meas.get(); }
    // Hands the measurement of the last read over to the caller.
    std::unique_ptr<TVKX_DVX_MEAS> takeMeas() { return std::move(m_meas); }

private:
    const LanguageTexts& texts(int language);

    std::unique_ptr<TVKX_DVX_MEAS> m_meas;
    std::map<int, std::unique_ptr<LanguageTexts>> m_texts;
};

#pragma once
// Programmed measurements of both Tollex generations: up to 15 entries (start time, start date, menu number),
// the menu names to choose from, reading and writing them, and the order by start.
#include "SettingsWrite.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TIrPort;

namespace tollexprog {

inline constexpr int kEntries = 15;

// TProgrMessungEintrag.
struct TProgrMessungEintrag {
    std::string time; // "hh:nn:ss"
    std::string date; // "dd.MM.yy"
    std::uint8_t menu = 0;
    bool used = false;
    // Start as date and time, from the numbers of the texts (year 2000 + yy); invalid when they are no date.
    QDateTime start() const;
};

struct ProgrammedMeasurements {
    std::array<TProgrMessungEintrag, kEntries> entries{};
    // Tollex type answer of the read (1 or 2; 0 before a read).
    std::uint8_t Geraetetyp = 0;
    // Menu names: generation 1 menus 1..15 at 0..14, generation 2 slots 0..51.
    std::vector<QString> names;
    int count() const;
};

// Reads list and names for the type answer 1 or 2 (other answers read nothing); raises the transfer
// exception.
void read(TIrPort& port, std::uint8_t typeAnswer, ProgrammedMeasurements& list,
          const SettingsProgress& progress = {});
// Writes the entries in use into a device of the generation the list was read from; the caller checks the
// generation. Every write, the clock and the reset (generation 2) checked.
void write(TIrPort& port, const ProgrammedMeasurements& list, const SettingsProgress& progress = {});
// The entries in use in ascending order of start (equal starts keep their order), then the free places.
// Refuses (false, nothing changed) when an entry in use has no valid start.
bool sortByStart(ProgrammedMeasurements& list);
// Removes entry i; the later ones move forward and the last place becomes free.
void remove(ProgrammedMeasurements& list, int i);
// Name of the menu number of an entry: generation 1 numbers from 1, generation 2 by slot.
QString menuName(const ProgrammedMeasurements& list, std::uint8_t menu);
// The date of an entry as the device keeps it ("dd.MM.yy"); invalid for another form.
QDate storedDate(const QString& date);
// List line "ii date  time  name", the date with its whole year in the program's date form.
QString listLine(const ProgrammedMeasurements& list, int i);

} // namespace tollexprog

#include "les_port.h"

#include "irport.h"
#include "uebertragungsfehler.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

const char* const kTransferError = "Übertragungsfehler";

[[noreturn]] void fail() {
    throw EUebertragungsfehler(kTransferError);
}

// A decimal number of exactly the given digits; nothing else passes.
bool decimal(const std::string& text, unsigned& value) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return true;
}

} // namespace

std::string TLESPort::commandFrame(const std::string& befehl, const std::vector<std::uint8_t>& parameter) {
    if (befehl.size() != 2 || parameter.size() > 999)
        fail();
    char count[4];
    std::snprintf(count, sizeof count, "%03u", static_cast<unsigned>(parameter.size()));
    std::string frame;
    frame += '\xFF';
    frame += befehl;
    frame += '\xFF';
    frame += count;
    frame.append(parameter.begin(), parameter.end());
    frame += '\xFF';
    return frame;
}

void TLESPort::set_Initialisieren(bool openIt) {
    if (!openIt) {
        line_.close();
        return;
    }
    open();
}

void TLESPort::open() {
    line_.close();
    std::string path = TIrPort::serialDevicePath(Port);
    if (!path.empty()) {
        char resolved[PATH_MAX];
        path = ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
    }
    if (path.empty() || !line_.open(path)) {
        host_.showMessage("Fehler bei initialisierung der Schnittstelle");
        host_.showWarning("Port konnte nicht korrekt initialisiert werden !!");
        return;
    }
    unsigned baud = 0;
    if (!decimal(Baudrate, baud)) {
        line_.close();
        throw EConvertError("'" + Baudrate + "' ist kein gültiger ganzzahliger Wert");
    }
    bool failed = false;
    unsigned dataBits = 0;
    // Serial lines here carry 5 to 8 data bits.
    if (!decimal(Datenbits, dataBits) || dataBits < 5 || dataBits > 8) {
        host_.showMessage("Anzahl der Datenbits nicht möglich");
        failed = true;
    }
    // A parity text outside the list means none.
    const SerialLine::Parity parity = SerialLine::parityNamed(Parity).value_or(SerialLine::Parity::None);
    const auto stopBits = SerialLine::stopBitsNamed(Stopbits);
    if (!stopBits) {
        host_.showMessage("Anzahl der Stopbits nicht möglich");
        failed = true;
    }
    // Only stale input is purged. A port just opened holds nothing of ours to send (a close lets out what was
    // written), and purging the transmit side would take back bytes already on their way that the logger has
    // not taken yet, such as the closing byte of the last command before the window opened the port again:
    // the logger, still waiting for it, would take the next command's first byte in its place.
    if (!failed)
        failed = !line_.configure(baud, static_cast<int>(dataBits), parity, *stopBits) || !line_.purgeReceive();
    if (failed) {
        host_.showWarning("Port konnte nicht korrekt initialisiert werden !!");
        line_.close();
    }
}

void TLESPort::awaitByte() {
    const std::int64_t deadline = host_.nowMs() + Zeit_pro_Zeichen;
    for (;;) {
        host_.processEvents();
        const int queued = line_.inputQueued();
        if (queued < 0)
            fail();
        if (queued > 0)
            return;
        const std::int64_t left = deadline - host_.nowMs();
        if (left <= 0)
            fail();
        line_.waitReadable(static_cast<int>(left < 10 ? left : 10));
    }
}

void TLESPort::send(const std::string& bytes) {
    if (!line_.write(bytes, 1000))
        fail();
}

char TLESPort::readEcho() {
    awaitByte();
    std::string byte;
    if (!line_.read(1, byte) || byte.size() != 1)
        fail();
    DataIn += byte;
    send(byte);
    return byte[0];
}

std::string TLESPort::SendeLESString(const std::string& befehl, const std::vector<std::uint8_t>& parameter) {
    DataIn.clear();
    if (!line_.isOpen())
        fail();
    const std::string frame = commandFrame(befehl, parameter);
    // Output still pending is the closing byte of the previous command, which the logger waits for: it is let
    // out, never discarded. Stale input is.
    const std::int64_t drained = host_.nowMs() + Zeit_pro_Zeichen;
    while (line_.outputQueued() > 0 && host_.nowMs() < drained)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!line_.purgeReceive())
        fail();
    // The logger takes one command byte every 100 ms.
    for (char c : frame) {
        host_.sleepMs(100);
        send(std::string(1, c));
    }
    std::string head;
    for (int i = 0; i < 8; ++i)
        head += readEcho();
    unsigned q = 0;
    if (!decimal(head.substr(4, 3), q))
        fail();
    for (unsigned i = 0; i < q + 1; ++i)
        readEcho();
    std::string lengthText;
    for (int i = 0; i < 5; ++i)
        lengthText += readEcho();
    unsigned n = 0;
    if (!decimal(lengthText, n))
        fail();
    readEcho(); // separator
    std::string result;
    result.reserve(n);
    // Chunks of 20 bytes (fewer for the last): three blanks acknowledge a chunk, the first byte of the last
    // one ends the data. A chunk is taken whole, however its bytes trickle in, so each chunk gets exactly one
    // acknowledgement and the trailer is never taken for data.
    std::size_t position = 1;
    while (position <= n) {
        const std::size_t want = std::min<std::size_t>(20, n - position + 1);
        std::string chunk;
        while (chunk.size() < want) {
            awaitByte();
            std::string part;
            if (!line_.read(want - chunk.size(), part) || part.empty())
                fail();
            DataIn += part;
            chunk += part;
        }
        result += chunk;
        send(position + 20 > n ? chunk.substr(0, 1) : std::string(3, ' '));
        position += chunk.size();
    }
    readEcho(); // trailer
    for (std::size_t i = 0; i < 7; ++i) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        while (std::chrono::steady_clock::now() < until) {
        }
        send(frame.substr(i, 1));
    }
    awaitByte();
    std::string last;
    if (!line_.read(1, last) || last.size() != 1)
        fail();
    DataIn += last;
    send(std::string(1, '\xFF'));
    return result;
}

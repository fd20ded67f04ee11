/*
 * Converts the free information text between QString and the device's bytes, and reads or writes
 * that area through the IR port. Encoding and length checks both use one conversion, so the byte
 * count shown to the user matches the bytes actually written.
 */
#include "VortanInfoText.h"

#include <WindowsText.h>
#include <irport.h>

#include <QStringEncoder>

namespace vortan {

namespace {

QByteArray toAnsi(const QString& text) {
    QStringEncoder ansi("windows-1252");
    // Falls back to Latin-1 when this Qt build offers no windows-1252 encoder.
    return ansi.isValid() ? QByteArray(ansi.encode(text)) : text.toLatin1();
}

} // namespace

std::size_t infoTextBytes(const QString& text) {
    return static_cast<std::size_t>(toAnsi(text).size());
}

std::optional<std::string> encodeInfoText(const QString& text) {
    const QByteArray bytes = toAnsi(text);
    if (static_cast<std::size_t>(bytes.size()) > kInfoTextMaxBytes)
        return std::nullopt;
    // 1998 text bytes plus the two-byte end mark fill exactly the 2000-byte area.
    return bytes.toStdString() + std::string(2, '\0');
}

QString decodeInfoText(const std::string& area) {
    // Only a pair of zero bytes ends the text, so a single zero byte inside the area is kept as
    // part of it.
    const auto end = area.find(std::string(2, '\0'));
    if (end == std::string::npos)
        return {};
    return decodeAnsi(QByteArray(area.data(), static_cast<qsizetype>(end)));
}

QString readInfoText(TIrPort& port) {
    return decodeInfoText(port.Lese_aus_RAM(kInfoTextAddress, kInfoTextBank, kInfoTextSize));
}

void writeInfoText(TIrPort& port, const std::string& bytes) {
    port.Schreibe_in_RAM(kInfoTextAddress, kInfoTextBank, bytes);
}

} // namespace vortan

#pragma once
// The fault texts of the device layers (the transport of the older devices, their decoders, the DVX binding)
// in the language shown. Those layers are free of the user interface and throw their texts as they stand,
// German or, where the device library's texts are English, English; the windows pass what they show of such
// a text through deviceText.
#include <QString>

#include <string>

// The text with each line looked up among the known fault texts (also those with variable parts, whose parts
// are looked up in turn) and given in the language shown; a line that is not known stays as it is.
QString deviceText(const QString& text);
inline QString deviceText(const std::string& text) {
    return deviceText(QString::fromStdString(text));
}
inline QString deviceText(const char* text) {
    return deviceText(QString::fromUtf8(text));
}

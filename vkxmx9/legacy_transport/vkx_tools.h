#pragma once
// Text helpers for device texts: the older devices write texts in the OEM code page (CP850) and use their own
// codes for the German umlauts.
#include <QString>

#include <string>

// Device text (CP850, one character per byte) to Unicode.
QString OemToString(const std::string& text);
// Unicode to CP850 for texts written to devices; characters CP850 lacks become '?'.
std::string StringToOem(const QString& text);
// Maps the devices' own umlaut codes 0x8D..0x93 to their CP850 codes; other bytes stay.
std::string WandleGeraeteUmlaute(std::string text);
// The text before the first NUL byte.
std::string TextBisNull(const std::string& text);
// Basis to the power of Exponent, as exp(Exponent * ln(Basis)).
double Potenz(double basis, double exponent);
// Cuts at the first NUL, trims blanks, turns a final ':' into a blank and trims again.
void EntferneDoppelpunkt(std::string& text);

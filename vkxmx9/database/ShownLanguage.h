#pragma once

#include <QLocale>
#include <QString>

// The language the program shows its texts in ("de" unless texts of the chosen language were found), as the
// data module sets it, and the locale the program writes dates and numbers with in that language ("01.06.20"
// in German, never "1 Jun 2020").
void setShownLanguage(const QString& code);
QString shownLanguage();
QLocale shownLocale();

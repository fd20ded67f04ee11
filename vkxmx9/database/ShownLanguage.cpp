/*
 * Holds the shown language code in a function-local static, "de" until set; "en" yields the United
 * Kingdom English locale.
 */
#include "ShownLanguage.h"

namespace {

QString& language() {
    static QString code = QStringLiteral("de");
    return code;
}

} // namespace

void setShownLanguage(const QString& code) {
    language() = code;
}

QString shownLanguage() {
    return language();
}

QLocale shownLocale() {
    return language() == u"en" ? QLocale(QLocale::English, QLocale::UnitedKingdom) : QLocale(language());
}

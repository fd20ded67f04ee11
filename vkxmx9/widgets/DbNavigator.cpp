/*
 * Maps each navigator button to its caption in the current language, translated when it is asked
 * for.
 */
#include "DbNavigator.h"

#include <QCoreApplication>

#include <array>

namespace DbNavigator {

QString caption(NavButton button) {
    // Captions in the order of the NavButton values, one per button up to NavButtonCount;
    // QT_TRANSLATE_NOOP only marks them for translation and leaves the plain source texts in the
    // array.
    static const std::array<const char*, NavButtonCount> captions = {
        QT_TRANSLATE_NOOP("DbNavigator", "Erster"),    QT_TRANSLATE_NOOP("DbNavigator", "Zurück"),
        QT_TRANSLATE_NOOP("DbNavigator", "Vor"),       QT_TRANSLATE_NOOP("DbNavigator", "Letzter"),
        QT_TRANSLATE_NOOP("DbNavigator", "Neu"),       QT_TRANSLATE_NOOP("DbNavigator", "Kopieren"),
        QT_TRANSLATE_NOOP("DbNavigator", "Löschen"),   QT_TRANSLATE_NOOP("DbNavigator", "Editieren"),
        QT_TRANSLATE_NOOP("DbNavigator", "Filtern"),   QT_TRANSLATE_NOOP("DbNavigator", "Suchen"),
        QT_TRANSLATE_NOOP("DbNavigator", "Drucken"),   QT_TRANSLATE_NOOP("DbNavigator", "Export"),
        QT_TRANSLATE_NOOP("DbNavigator", "Import"),    QT_TRANSLATE_NOOP("DbNavigator", "Speichern"),
        QT_TRANSLATE_NOOP("DbNavigator", "Abbrechen"), QT_TRANSLATE_NOOP("DbNavigator", "neu Laden"),
        QT_TRANSLATE_NOOP("DbNavigator", "Auswahl"),   QT_TRANSLATE_NOOP("DbNavigator", "Auswahl löschen")};
    // Any value outside the enum's range, including NavButtonCount itself, gives an empty caption
    // rather than reading past the array.
    if (button < 0 || button >= NavButtonCount)
        return {};
    // Translated at each call, so a language switched at run time shows at once.
    return QCoreApplication::translate("DbNavigator", captions[static_cast<std::size_t>(button)]);
}

} // namespace DbNavigator

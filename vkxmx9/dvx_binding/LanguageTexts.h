#pragma once

#include <QString>

#include <memory>
#include <vector>

class QTranslator;

// The translated texts that a lookup uses: either the program's active language (the translators the data
// module installed) or one language of its own, loaded from the same translation files, so that a reader can
// show a measurement in the device's language without switching the program's. German is the source
// language; a text missing in a language falls back to German.
class LanguageTexts {
public:
    // The program's active language.
    LanguageTexts();
    // Language SprachNr (1 Deutsch .. 10 Österreich) from the program folder's translation files.
    explicit LanguageTexts(int SprachNr);
    ~LanguageTexts();
    LanguageTexts(const LanguageTexts&) = delete;
    LanguageTexts& operator=(const LanguageTexts&) = delete;

    // The text for the German source text in context, told apart from equal source texts by disambiguation.
    QString text(const char* context, const char* source, const char* disambiguation = nullptr) const;

private:
    bool m_own = false;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};

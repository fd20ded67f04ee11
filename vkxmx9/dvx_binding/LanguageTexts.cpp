/*
 * Looks up a translated text, either through the program's installed translators or through
 * translators of its own loaded from the data module's file list for one language number, which
 * are asked in list order.
 */
#include "LanguageTexts.h"

#include "TfrmDatenModul.h"

#include <QCoreApplication>
#include <QTranslator>

LanguageTexts::LanguageTexts() = default;

LanguageTexts::LanguageTexts(int SprachNr) : m_own(true) {
    for (const QString& file : TfrmDatenModul::translationFiles(SprachNr)) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(file))
            m_translators.push_back(std::move(translator));
    }
}

LanguageTexts::~LanguageTexts() = default;

QString LanguageTexts::text(const char* context, const char* source, const char* disambiguation) const {
    if (!m_own)
        return QCoreApplication::translate(context, source, disambiguation);
    // The first translator with a non-empty translation wins; when none has one, the German source
    // text itself is returned.
    for (const auto& translator : m_translators) {
        const QString t = translator->translate(context, source, disambiguation);
        if (!t.isEmpty())
            return t;
    }
    return QString::fromUtf8(source);
}

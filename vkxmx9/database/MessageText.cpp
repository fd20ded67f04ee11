/*
 * Cuts an outside text for a message and appends its translated full length when it is too long.
 */
#include "MessageText.h"

#include <QCoreApplication>

QString shownInMessage(const QString& text, int shown) {
    if (text.size() <= shown)
        return text;
    // Not within a pair of surrogates.
    int cut = shown;
    // With shown 40 and a high surrogate at index 39, the cut moves to 39, so 39 characters are
    // kept.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QCoreApplication::translate("RecordCopy", "… (%1 Zeichen)").arg(text.size());
}

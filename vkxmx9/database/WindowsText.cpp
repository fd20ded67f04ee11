/*
 * Turns file bytes into text: as UTF-8 when they decode without error, otherwise as Windows-1252,
 * or Latin-1 when that codec is unavailable.
 */
#include "WindowsText.h"

#include <QStringDecoder>

QString decodeUtf8OrAnsi(QByteArray bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = decodeAnsi(bytes);
    return text;
}

QString decodeAnsi(const QByteArray& bytes) {
    QStringDecoder ansi("windows-1252");
    return ansi.isValid() ? ansi.decode(bytes) : QString::fromLatin1(bytes);
}

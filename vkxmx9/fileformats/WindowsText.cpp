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

QByteArray encodeAnsi(const QString& text) {
    QStringEncoder ansi("windows-1252");
    if (!ansi.isValid())
        return text.toLatin1();
    QByteArray out = ansi.encode(text);
    if (!ansi.hasError())
        return out;
    out.clear();
    // The encoder stops being useful at the first character it lacks: such characters are put in one by one,
    // a character outside the Basic Multilingual Plane (two UTF-16 units) as one "?".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype units =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        QStringEncoder one("windows-1252", QStringConverter::Flag::Stateless);
        const QByteArray b = one.encode(QStringView(text).mid(i, units));
        out += one.hasError() || b.isEmpty() ? QByteArray("?") : b;
        i += units - 1;
    }
    return out;
}

#pragma once

#include <QByteArray>
#include <QString>

// Text written by this program (UTF-8, with or without byte-order mark) or by Windows tools (the Western ANSI
// code page): UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252.
QString decodeUtf8OrAnsi(QByteArray bytes);

// 8-bit text in the Windows Western code page (Windows-1252), as older programs and the legacy engine wrote
// it.
QString decodeAnsi(const QByteArray& bytes);

// Text in the Windows Western code page (Windows-1252); characters it lacks become "?".
QByteArray encodeAnsi(const QString& text);

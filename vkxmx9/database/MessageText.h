#pragma once

#include <QString>

// A text from outside (a file, a device, a server) quoted in a message to the user: at most `shown`
// characters of it, followed by its full length when it is longer, so that a hostile or damaged value never
// floods the message.
QString shownInMessage(const QString& text, int shown = 40);

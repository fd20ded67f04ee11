#pragma once

#include <QString>
#include <QStringList>

// Hands a mail to the desktop's mail program (xdg-email), which opens its compose window with subject, text,
// recipients and attachments filled in. The program holds no mail account or credential of its own.
class TMAPIMail {
public:
    QString Subject;
    QString Body;
    // One recipient a line; a line beginning with "CC:" or "BCC:" (any case) is a copy or blind-copy
    // recipient, the prefix removed.
    QStringList Recipients;
    // Full paths of the files to attach.
    QStringList Attachments;
    // 0 when the mail program was started; otherwise -1.
    int LastError = 0;

    // The argument vector for xdg-email.
    QStringList xdgEmailArguments() const;
    // Starts xdg-email (found on PATH) with the argument vector and does not wait for the compose window.
    bool Send();
};

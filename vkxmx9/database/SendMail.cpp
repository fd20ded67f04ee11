#include "SendMail.h"

#include <QProcess>

QStringList TMAPIMail::xdgEmailArguments() const {
    QStringList args{QStringLiteral("--utf8")};
    QStringList to;
    for (const QString& line : Recipients) {
        if (line.startsWith(QStringLiteral("BCC:"), Qt::CaseInsensitive))
            args << QStringLiteral("--bcc") << line.mid(4);
        else if (line.startsWith(QStringLiteral("CC:"), Qt::CaseInsensitive))
            args << QStringLiteral("--cc") << line.mid(3);
        else if (!line.isEmpty())
            to << line;
    }
    if (!Subject.isEmpty())
        args << QStringLiteral("--subject") << Subject;
    if (!Body.isEmpty())
        args << QStringLiteral("--body") << Body;
    for (const QString& file : Attachments)
        args << QStringLiteral("--attach") << file;
    // Addresses last; "--" would not be understood, so an address beginning with "-" is left out.
    for (const QString& address : to)
        if (!address.startsWith(u'-'))
            args << address;
    return args;
}

bool TMAPIMail::Send() {
    // The mail program may keep running until its window is closed: it is not waited for.
    LastError = QProcess::startDetached(QStringLiteral("xdg-email"), xdgEmailArguments()) ? 0 : -1;
    return LastError == 0;
}

#pragma once

#include <QString>

#include <stdexcept>

// Failure of a database operation. Carries a class name and a message because start-up shows both, the way an
// unhandled error is shown to the user everywhere in the program.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message, QString className = QStringLiteral("DatabaseError"))
        : std::runtime_error(message.toStdString()), m_message(message), m_className(std::move(className)) {}

    const QString& message() const { return m_message; }
    const QString& className() const { return m_className; }

private:
    QString m_message;
    QString m_className;
};

// Text of an error as the program shows every unhandled one: its class name and its message.
inline QString exceptionText(const QString& className, const QString& message) {
    return QStringLiteral("Exception class name = ") + className +
           QStringLiteral("\r\nException message = ") + message;
}
inline QString exceptionText(const DatabaseError& e) {
    return exceptionText(e.className(), e.message());
}

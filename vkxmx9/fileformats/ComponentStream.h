#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// Reader of the binary component stream that older chart templates were saved in: the signature "TPF0", then
// one object (class name, object name, its properties, its child objects). The stream comes from a database or
// a file a user names, so every length, count and nesting depth is checked before it is used.
namespace ComponentStream {

struct Property;

// A property value. Lists and collections keep their items; an identifier (an enumeration value, a colour
// name, a reference to another component) is kept apart from a text so that its meaning is not guessed.
struct Value {
    enum class Type { Null, Integer, Float, Text, Identifier, Boolean, Set, List, Collection, Binary };
    Type type = Type::Null;
    qint64 integer = 0;
    double number = 0;
    bool boolean = false;
    QString text;                    // Text and Identifier
    QStringList set;                 // Set: the members' names
    std::vector<Value> items;                        // List
    std::vector<std::vector<Property>> collection;   // Collection: each item's properties
    QByteArray binary;                               // Binary

    bool isNumber() const { return type == Type::Integer || type == Type::Float; }
    double toDouble() const { return type == Type::Integer ? double(integer) : number; }
};

struct Property {
    QString name; // dotted path, e.g. "LeftAxis.Title.Caption"
    Value value;
};

struct Object {
    QString className;
    QString name;
    std::vector<Property> properties;
    std::vector<Object> children;

    // The value of a property by its name (without case); null when the object has none.
    const Value* property(const QString& name) const;
};

// True when the bytes begin with the stream's signature.
bool isComponentStream(const QByteArray& bytes);

// The object tree of a stream; empty (with *error) when the bytes are no such stream, are cut off or exceed
// the reader's limits (nesting, counts, sizes).
std::optional<Object> read(const QByteArray& bytes, QString* error = nullptr);

} // namespace ComponentStream

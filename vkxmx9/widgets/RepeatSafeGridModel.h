#pragma once

#include "DataGrid.h"

#include <QHash>
#include <QSqlRecord>

// A table as a grid source whose new rows get their keys before they are written (the address list): a save
// repeated after an insert whose answer was lost (the connection broke off after the statement went out) does
// not store the row twice. Before such a row is written again it is looked for by its key and the values
// written; found, it is updated to the values of now instead.
class RepeatSafeGridModel : public SqlGridModel {
    Q_OBJECT
public:
    using SqlGridModel::SqlGridModel;

protected:
    bool insertRowIntoTable(const QSqlRecord& values) override;

private:
    bool updateByKey(const QString& keyField, const QSqlRecord& values);

    // Inserts whose answer was lost, as written, with the server's id of the connection that sent them, by
    // the text of their key.
    struct Unsure {
        QSqlRecord values;
        unsigned long connectionId = 0;
    };
    QHash<QString, Unsure> m_unsureInserts;
};

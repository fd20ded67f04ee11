#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

class DatabaseFiles;
class OperationUi;
class TfrmDatenModul;

// Data-exchange files (".MXE"): SQLite files holding table Data with chosen measurements, their address
// fields and measured data, and table Documents with the documents of those measurements when they have any.
// They are written from and read into the working database; legacy exchange archives (".VJK") are first
// turned into an exchange file by the converter.
class ExchangeFiles {
public:
    // Entries of the import dialog's filter, in this order.
    enum FilterEntry { ExchangeFile = 1, LegacyArchive = 2, Tollex2005 = 3, Quenda3 = 4, QV3 = 5 };
    // The import dialog's filter text.
    static QString importFilter();

    ExchangeFiles(TfrmDatenModul& dataModule, OperationUi& ui, DatabaseFiles& files);

    // The file a mail export writes (replaced without a question).
    QString mailFileName() const;

    // Writes the measurements with these keys, in this order, to a new exchange file with the keys 1, 2, 3 …
    // ByMail: to mailFileName() (fileName is not used), then hands it to the desktop's mail program. An
    // existing file is replaced only after the user's Yes. True when the file was written.
    bool ExportiereMessungen(const QString& fileName, const QList<qint64>& intIncNos, bool ByMail);

    // Appends the measurements of a file (the kind chosen by the filter entry) to the working database with
    // new keys after the largest one there. True when rows were imported.
    bool ImportiereMessungen(const QString& fileName, int filterEntry);

private:
    struct End {
        QSqlDatabase db;
        bool working = false; // the working connection (SQLite or MySQL) rather than an exchange file
    };
    // Appends rows of the source's Data (the keys given, or with none all in key order) to the destination
    // with new keys, their documents along, in one transaction. Returns the number of rows, -1 on failure
    // (reported; nothing changed). A transfer of rows ends with "Fertig!" unless sayDone is false (the caller
    // has more to do before it is done); one of no rows is always said.
    int Transfer(const End& source, const QString& sourceComponent, const QList<qint64>* keys,
                 const End& dest, bool sayDone = true);
    bool importFile(const QString& fileName);

    TfrmDatenModul& m_dm;
    OperationUi& m_ui;
    DatabaseFiles& m_files;
};

// Hostile database files from outside: the bytes are taken as an SQLite file and go through every reader of
// foreign databases: the restore check of a backup (".mxk", and the DVX entry of a ".zdvx"), the import of a
// data-exchange file (".MXE") and of a DVX exchange file (".MXEN"). Every path must end in an import or a
// refusal; whatever an import took is removed again so the working databases stay small.
#include "DatabaseFiles.h"
#include "ExchangeFiles.h"
#include "TFrmDVX_Datenmodul.h"
#include "TfrmDatenModul.h"

#include "fuzz_input_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Says nothing and answers every question with No: a restore is checked but never carried out.
class SilentUi : public DvxDataUi {
public:
    void showMessage(const QString&) override {}
    bool askYesNo(const QString&) override { return false; }
};

struct Program {
    QTemporaryDir root;
    SilentUi ui;
    std::unique_ptr<TfrmDatenModul> dm;
    std::unique_ptr<DatabaseFiles> files;
    std::unique_ptr<ExchangeFiles> exchange;
    std::unique_ptr<TFrmDVX_Datenmodul> dvx;

    Program() {
        qputenv("MX9_DATA_ROOT", root.path().toLocal8Bit());
        dm = std::make_unique<TfrmDatenModul>(&ui);
        dm->DataModuleCreate();
        if (!dm->DBConnection_ok)
            __builtin_trap();
        files = std::make_unique<DatabaseFiles>(*dm, ui);
        exchange = std::make_unique<ExchangeFiles>(*dm, ui, *files);
        dvx = std::make_unique<TFrmDVX_Datenmodul>(&ui);
        dvx->SetDatabaseFile(root.filePath(QStringLiteral("MX9.DVX")));
        dvx->OpenDBConnection();
    }
    void clear() {
        QSqlQuery main(dm->UniConnection1());
        main.exec(QStringLiteral("DELETE FROM Documents"));
        main.exec(QStringLiteral("DELETE FROM Data"));
        QSqlQuery d(dvx->connection());
        for (const char* table : {"Devices", "Meas", "Meas_Data", "Device_Menu", "Meas_Result", "Resultfields"})
            d.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }
};

Program* program = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    program = new Program;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString file = fuzzInputFile(QStringLiteral("in.sqlite"), data, size);
    if (file.isEmpty())
        return 0;
    // Journals of an earlier input would be taken for this one's.
    QFile::remove(file + QStringLiteral("-journal"));
    QFile::remove(file + QStringLiteral("-wal"));
    DatabaseFiles::checkDatabaseFile(file);
    DatabaseFiles::checkDvxDatabaseFile(file);
    program->files->RestoreMXK(file);
    program->exchange->ImportiereMessungen(file, ExchangeFiles::ExchangeFile);
    program->dvx->importExchangeFile(file);
    program->clear();
    if (!program->dm->DBConnection_ok)
        __builtin_trap();
    return 0;
}

#pragma once
// Fixture of the read-out window tests of the Tollex, Quenda and Mirva families: the simulated device on a
// pseudo-terminal, a real database (SQLite file or the MariaDB test server), the offscreen platform.
#include "ReadoutSimSupport.h"
#include "ReadoutTestSupport.h"
#include "TReadoutWindow.h"
#include "TfrmAuswahlPanel.h"

#include "device_commands.h"
#include "pty_device.h"
#include "stack_memories.h"

#include <DataGrid.h>
#include <MemTable.h>
#include <MemTableStream.h>
#include <ReadoutTables.h>
#include <TFrame_Adressen.h>

#include "tests/ProviderFixture.h"

#include <QCheckBox>
#include <QPointer>

namespace readouttest {

class StackWindowTest : public dbtest::ProviderFixture {
protected:
    // Loads the device, puts it on a pseudo-terminal and names that in the window's settings section.
    void start(const QString& section, const std::function<void(legacy_sim::LegacyDevice&)>& load) {
        state = legacy_sim::installCommands(device);
        load(device);
        pty = std::make_unique<legacy_sim::PtyDevice>(device, 115200);
        writePortSection(dm->IniDateiFileName, section, *pty);
        sql(QStringLiteral("INSERT INTO Addresses (Name, City) VALUES ('Muster', 'Bonn')"));
        ui.dialogAction = [](QDialog& d) {
            auto& picker = static_cast<TfrmAuswahlPanel&>(d);
            DataGrid* grid = picker.frame()->DBGrid1;
            grid->setCurrentIndex(grid->model()->index(0, 0));
            picker.accept();
            return picker.result();
        };
    }
    // The program's language English for this test; German again at its end.
    void inEnglish() {
        dm->SetProgrammlanguage(3);
        english = true;
    }
    void TearDown() override {
        if (english)
            dm->SetProgrammlanguage(1);
        delete window.data();
        pty.reset();
        ProviderFixture::TearDown();
    }

    MemTable& messungen() { return dm->Readout.Messungen; }
    QVariant cell(int row, const QString& field) {
        return messungen().valueAt(row, messungen().fieldIndex(field));
    }
    // The rows of a Messungen row's sample series n as "time|AD..." lines of the channels asked for.
    QStringList series(int row, int n, const QList<int>& channels, const QString& extra = {}) {
        MemTable t(QStringLiteral("check"));
        t.setFields(sampleTableFields());
        t.open();
        const QByteArray blob = cell(row, QStringLiteral("MeasuredData%1").arg(n)).toByteArray();
        if (!blob.isEmpty())
            blobToTable(blob, t);
        return sampleLines(t, channels, extra);
    }
    // Every field of every row of Messungen except the sample addresses, to compare reads of one memory.
    QStringList rowsWithout(const QStringList& skipped) {
        QStringList rows;
        for (int r = 0; r < messungen().recordCount(); ++r) {
            QStringList values;
            for (int f = 0; f < messungen().fieldCount(); ++f)
                if (!skipped.contains(messungen().field(f).name))
                    values << messungen().field(f).name + QLatin1Char('=') +
                                  messungen().valueAt(r, f).toString();
            rows << values.join(QLatin1Char(';'));
        }
        return rows;
    }
    void silenceRamReadsAfter(int answered) { readouttest::silenceRamReadsAfter(*pty, answered); }
    int requests() {
        return pty->withDevice(
            [](legacy_sim::LegacyDevice& d) { return static_cast<int>(d.requests().size()); });
    }
    // Saves every row with the address picked and returns the stored rows as sqlite3 shows them (SQLite) or
    // their count (MariaDB).
    QString saveAll(TReadoutWindow& w, const QString& columns) {
        w.CheckBox1->setChecked(true);
        w.CheckBox1Click();
        w.BitBtn1Click();
        EXPECT_EQ(ui.errors, QStringList());
        if (isMySql()) {
            QSqlQuery q = sql(QStringLiteral("SELECT COUNT(*) FROM Data WHERE Name = 'Muster'"));
            q.next();
            return q.value(0).toString();
        }
        return dbtest::sqlite3(dm->DatabaseFileName,
                               QStringLiteral("SELECT %1 FROM Data ORDER BY SerNoMeas").arg(columns));
    }

    legacy_sim::LegacyDevice device;
    std::shared_ptr<legacy_sim::CommandState> state;
    std::unique_ptr<legacy_sim::PtyDevice> pty;
    FakeReadoutUi ui;
    QPointer<TReadoutWindow> window;
    bool english = false;
};

} // namespace readouttest

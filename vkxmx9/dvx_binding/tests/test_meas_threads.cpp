// Two threads reading two measurement files at once, each with its own reader, get the same tables as a read
// on its own (run under ThreadSanitizer by scripts/tsan).
#include "MeasFiles.h"
#include "TVKX_DVX_MEAS_Import.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Every table of a measurement, by name, as rows of values.
QMap<QString, QList<QVariantList>> tables(const TVKX_DVX_MEAS& meas) {
    QMap<QString, QList<QVariantList>> all;
    std::vector<MemTable*> list = meas.GetVTResultData();
    for (const auto& more :
         {meas.GetVTEventData(), meas.GetVTMeasData(), std::vector<MemTable*>{meas.vtDoc()}})
        list.insert(list.end(), more.begin(), more.end());
    for (const MemTable* t : list)
        for (int r = 0; r < t->storedRowCount(); ++r)
            all[t->name()].append(t->storedRow(r));
    MemTable header;
    TVKX_DVX_MEAS::SetVTHeader(header);
    meas.FillVTHeader(header);
    all[QStringLiteral("header")].append(header.storedRow(0));
    return all;
}

} // namespace

TEST(MeasFileThreads, TwoReadsAtOnceEachGetTheirOwnTables) {
    struct Job {
        QByteArray file;
        int language;
        QMap<QString, QList<QVariantList>> expected[2]; // full read, header-only read
        int mismatches = 0;
    };
    Job jobs[] = {{fixture("measurement.kjw"), 1, {}}, {fixture("austrian.kjw"), 3, {}}};
    for (Job& job : jobs)
        for (int onlyHeader = 0; onlyHeader < 2; ++onlyHeader) {
            TVKX_DVX_MEAS_Import reader(job.language);
            reader.LoadFromBytes(job.file, onlyHeader);
            job.expected[onlyHeader] = tables(*reader.Meas());
        }
    ASSERT_NE(jobs[0].expected[0], jobs[1].expected[0]);

    auto work = [](Job* job) {
        TVKX_DVX_MEAS_Import reader(job->language);
        for (int i = 0; i < 50; ++i) {
            const int onlyHeader = i % 2;
            reader.LoadFromBytes(job->file, onlyHeader);
            job->mismatches += tables(*reader.Meas()) != job->expected[onlyHeader];
        }
    };
    std::thread first(work, &jobs[0]);
    std::thread second(work, &jobs[1]);
    first.join();
    second.join();
    EXPECT_EQ(jobs[0].mismatches, 0);
    EXPECT_EQ(jobs[1].mismatches, 0);
}

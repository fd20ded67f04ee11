// The live AD value check: the stability rule over scripted value sequences, and the window's wait loop
// against a simulated Vortan whose raw values follow a script (stable, jumping, out of range, silent), on a
// fast clock.
#include "VortanSimSupport.h"

#include "ReadoutTestSupport.h"
#include "TfrmCheckADWert.h"
#include "VortanAdCheck.h"

#include <IniFile.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>

using namespace vortantest;
using vortan::AdCheckState;

namespace {

// Registering the widget application as a global environment makes it exist before any window
// below is built; the pointer is kept only so the call runs during static initialization.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

// Each step compares two neighbouring values, so a case has one more value than it has states and
// counters: step i checks values[i-1] against values[i] and expects states[i-1] and counters[i-1].
struct RuleCase {
    const char* name;
    std::vector<int> values; // the first is the starting value
    std::vector<AdCheckState> states;
    std::vector<int> counters;
};

TEST(VortanAdCheckRule, Sequences) {
    using S = AdCheckState;
    const std::vector<RuleCase> cases = {
        {"stable in the fifth second",
         {1000, 1010, 1000, 1015, 1005, 1010},
         {S::Counting, S::Counting, S::Counting, S::Counting, S::Stable},
         {3, 2, 1, 0, 0}},
        {"a jump of 16 starts again",
         {1000, 1005, 1021, 1025, 1009},
         {S::Counting, S::Unstable, S::Counting, S::Unstable},
         {3, 4, 3, 4}},
        {"steps of exactly 15 and -15 are admissible",
         {1000, 1015, 1000},
         {S::Counting, S::Counting},
         {3, 2}},
        {"the bounds count as outside",
         {1000, 995, 100, 101, 20000, 19999},
         {S::Counting, S::OutOfRange, S::Counting, S::OutOfRange, S::Counting},
         {3, 4, 3, 4, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // As the cases show, these limits give a range of 100 to 20000 with both bounds counted as
        // outside, and an admissible step of -15 to +15 inclusive. The counter starts at 4, and
        // each admissible step counts it down. A jump or an out-of-range value puts it back at 4,
        // and the first admissible step after it reaches 0 reports Stable. For example,
        // 1000→1010→1000→1015→1005 gives 3, 2, 1, 0, then 1010 gives Stable.
        vortan::AdCheck check({100, 20000, -15, 15, 4});
        for (std::size_t i = 1; i < c.values.size(); ++i) {
            EXPECT_EQ(check.step(c.values[i - 1], c.values[i]), c.states[i - 1]) << "second " << i;
            EXPECT_EQ(check.counter(), c.counters[i - 1]) << "second " << i;
        }
    }
    // The value maps linearly onto 0..100 between the bounds: (10050 − 100) / (20000 − 100) is one
    // half, so the position is 50.
    EXPECT_EQ(vortan::adScopePosition(100, 100, 20000), 0);
    EXPECT_EQ(vortan::adScopePosition(10050, 100, 20000), 50);
    EXPECT_EQ(vortan::adScopePosition(20000, 100, 20000), 100);
}

class VortanAdCheckWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        methane.load(legacy_sim::vortanMethane());
        head.hold(methane);
        window = std::make_unique<TfrmCheckADWert>(head.port, nullptr, positionFile());
        // Channel 9 is the channel whose raw values script() fills, so the window reads the
        // scripted sequence.
        window->Kanal = 9;
        window->TimeOut = 20;
        // A fast clock: the waits only let the window's messages through.
        window->waitFor = [](int) { QCoreApplication::processEvents(); };
        // The hook records the status text once per elapsed second, then lets a test act mid-run,
        // for example ticking boxes or queuing faults.
        window->onSecond = [this] {
            statuses.push_back(window->Aktion->text());
            if (onSecond)
                onSecond();
        };
    }
    QString positionFile() const { return dir.filePath(QStringLiteral("vkxmx9.ini")); }
    // Replaces the whole queue of raw values for channel 9 through the simulator's device access,
    // so earlier scripts leave nothing behind.
    void script(std::initializer_list<std::uint16_t> values) {
        methane.with([&](legacy_sim::LegacyDevice&) {
            methane.state->adScript[9].assign(values.begin(), values.end());
            return 0;
        });
    }
    // The window is shown before Start, whose result is true on a stable value or a manual OK.
    bool run() {
        window->show();
        return window->Start();
    }

    QTemporaryDir dir;
    SimVortan methane;
    Head head;
    std::unique_ptr<TfrmCheckADWert> window;
    std::vector<QString> statuses;
    std::function<void()> onSecond;
};

TEST_F(VortanAdCheckWindow, StableValueEndsTheCheckInTheFifthSecond) {
    script({1000, 1030, 1020, 1010, 1025, 1012, 1007});
    EXPECT_TRUE(run());
    // A jump of 30 first, then four counted seconds, and the fifth quiet second ends it.
    EXPECT_EQ(statuses, (std::vector<QString>{"AD-Wert nicht stabil", "AD-Wert stabil 3", "AD-Wert stabil 2",
                                              "AD-Wert stabil 1", "AD-Wert stabil 0"}));
    // The field shows the last value, and the change is the size of the final step: 1012 → 1007 is
    // 5.
    EXPECT_EQ(window->EditWert->text(), "1007");
    EXPECT_EQ(window->EditAenderung->text(), "5");
    EXPECT_EQ(window->LabelADWert->text(), "AD-Wert Kanal 9");
    EXPECT_EQ(window->LabelAbweichung->text(), "+15 / -15");
    // The scope keeps one position per value read, the starting 1000 included, so seven values
    // give seven positions.
    EXPECT_EQ(window->Scope->positions().size(), 7);
    EXPECT_EQ(window->Scope->positions().front(), window->CalcPos(1000));
    EXPECT_FALSE(window->Scope->active());
}

TEST_F(VortanAdCheckWindow, TimeOutWithoutStableValue) {
    // The value 100 lies on the lower bound and counts as outside, so each of the three seconds
    // reports out of tolerance until the time-out ends the run with false.
    window->TimeOut = 3;
    script({100, 100, 100, 100, 100});
    EXPECT_FALSE(run());
    EXPECT_EQ(statuses, std::vector<QString>(3, "AD-Wert außerhalb Toleranz"));
    EXPECT_EQ(window->TrackBar->value(), 0);
    EXPECT_EQ(window->TrackBar->maximum(), 3);
}

TEST_F(VortanAdCheckWindow, TickedBoxesEndTheLoop) {
    struct Case {
        const char* name;
        bool manual, cancel;
        bool result;
    };
    for (const Case& c : {Case{"manual OK", true, false, true}, Case{"cancel", false, true, false},
                          Case{"cancel with manual OK", true, true, true}}) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        script({5, 5, 5, 5, 5, 5});
        onSecond = [&] {
            window->CheckManuellOK->setChecked(c.manual);
            window->CheckAbbrechen->setChecked(c.cancel);
        };
        EXPECT_EQ(run(), c.result);
        // The boxes are ticked in the first second, so the loop ends after one status. When both
        // boxes are ticked, the manual OK decides the result.
        EXPECT_EQ(statuses.size(), 1u);
        // The cancel box is unticked again when the run ends, so the next pass of this loop does
        // not stop at once.
        EXPECT_FALSE(window->CheckAbbrechen->isChecked());
    }
}

TEST_F(VortanAdCheckWindow, TransportFailureEndsWithFalse) {
    script({1000, 1000});
    // Four silent answers queued during the first second make the next read fail; the run ends
    // with false after that one status.
    onSecond = [&] {
        methane.with([](legacy_sim::LegacyDevice& d) {
            for (int k = 0; k < 4; ++k)
                d.queueFault({legacy_sim::Fault::Silence});
            return 0;
        });
    };
    EXPECT_FALSE(run());
    EXPECT_EQ(statuses.size(), 1u);
}

TEST_F(VortanAdCheckWindow, PositionIsKeptBesideTheProgram) {
    // Without a position file, the start position is 100.
    EXPECT_EQ(window->StartX, 100);
    script({1000, 1000, 1000, 1000, 1000, 1000});
    window->show();
    window->move(240, 180);
    EXPECT_TRUE(window->Start());
    // After Start, the window's position is kept under WertPosition in the file beside the
    // program, and a new window starts from it.
    const IniFile ini(positionFile());
    EXPECT_EQ(ini.readInteger("WertPosition", "ADXPos", 0), window->pos().x());
    EXPECT_EQ(ini.readInteger("WertPosition", "ADYPos", 0), window->pos().y());
    TfrmCheckADWert again(head.port, nullptr, positionFile());
    EXPECT_EQ(again.StartX, window->pos().x());
    EXPECT_EQ(again.StartY, window->pos().y());
}

} // namespace

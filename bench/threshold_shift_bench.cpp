// Threshold shifts of the whole register: every built-in rule for 1 000 000 tests of 100 000
// clients in one pass, first in memory (the calculation alone), then on the large data folder
// (reading every test, evaluating and writing the results).

#include "bench/large_folder.h"

#include "core/app/clock.h"
#include "core/audiometry/shift_store.h"

#include <QCoreApplication>
#include <QDate>

#include <benchmark/benchmark.h>

#include <random>

using namespace zentora;

namespace {

// 100 000 clients with 10 tests each give 1 000 000 tests.
constexpr int kClients = 100000;
constexpr int kTestsPerClient = 10;

// Every built-in rule is switched on, so each test is evaluated under all of them.
std::vector<ShiftRule> everyRule() {
    std::vector<ShiftRule> rules = BuiltInShiftRules();
    for (ShiftRule& r : rules)
        r.inUse = true;
    rules.front().ageCorrection = true; // the costlier form of the OSHA rule
    return rules;
}

// Yearly audiograms drifting with age and noise, the odd missing or no-response threshold.
std::vector<ShiftClientInput> syntheticRegister() {
    // A fixed seed makes the register identical on every run and in both in-memory benchmarks.
    std::mt19937 rng(20240305);
    // Integer division truncates toward zero, so /5*5 snaps values to multiples of 5: 17 becomes
    // 15, and -7 becomes -5.
    std::uniform_int_distribution<int> start(-10, 30);
    std::uniform_int_distribution<int> drift(-5, 10);
    // A draw of 0 marks a threshold missing and 1 marks it no response. Each happens with
    // probability 1 in 200; the rest stay measured.
    std::uniform_int_distribution<int> oddity(0, 199);
    std::vector<ShiftClientInput> clients(kClients);
    for (int c = 0; c < kClients; ++c) {
        ShiftClientInput& client = clients[std::size_t(c)];
        client.clientId = QStringLiteral("C%1").arg(c, 7, 10, QChar(u'0'));
        client.sex = c % 4 == 0 ? Sex::Female : Sex::Male;
        // Declared outside the test loop, so each test starts from the previous test's levels plus
        // new drift, and the levels wander further from the start with every test.
        AirLevels air;
        for (auto& ear : air.ears)
            for (int f = 0; f < kEarFrequencyCount; ++f) {
                ear.state[f] = EarLevels::State::Measured;
                ear.db[f] = std::int16_t(start(rng) / 5 * 5);
            }
        // First-test ages run from 20 to 59, rising by one per test.
        const int age = 20 + c % 40;
        for (int t = 0; t < kTestsPerClient; ++t) {
            ShiftTestInput test;
            // Test dates are one year apart, in the same order as the tests.
            test.key = {client.clientId, QDate(2010 + t, 3, 1), 1};
            test.age = age + t;
            for (auto& ear : air.ears)
                for (int f = 0; f < kEarFrequencyCount; ++f) {
                    ear.db[f] = std::int16_t(ear.db[f] + drift(rng) / 5 * 5);
                    const int odd = oddity(rng);
                    ear.state[f] = odd == 0   ? EarLevels::State::Missing
                                   : odd == 1 ? EarLevels::State::NoResponse
                                              : EarLevels::State::Measured;
                }
            // The current levels are copied into the test; air keeps drifting for the next one.
            test.air = air;
            client.tests.push_back(test);
        }
    }
    return clients;
}

void everyRuleInMemory(benchmark::State& state) {
    // The register and rules are built before the loop, so generating them is not timed.
    const std::vector<ShiftClientInput> clients = syntheticRegister();
    const std::vector<ShiftRule> rules = everyRule();
    const QDate today(2024, 6, 1);
    // Summed over all iterations, then divided by the iteration count to give the results of one
    // pass.
    std::int64_t results = 0;
    for (auto _ : state) {
        for (const ShiftClientInput& client : clients) {
            const auto rows = EvaluateClientShifts(client, rules, today);
            results += std::int64_t(rows.size());
            benchmark::DoNotOptimize(rows.data());
        }
    }
    state.counters["tests"] = double(kClients) * kTestsPerClient;
    state.counters["results"] = double(results) / double(state.iterations());
    // Items are tests, so the rate reads as tests per second.
    state.SetItemsProcessed(state.iterations() * kClients * kTestsPerClient);
}
// One pass over a million tests is already long, so a single iteration is fixed.
BENCHMARK(everyRuleInMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The verdicts alone, without the texts stored with them: the calculation's own cost.
void everyRuleVerdictsOnly(benchmark::State& state) {
    const std::vector<ShiftClientInput> clients = syntheticRegister();
    const std::vector<ShiftRule> rules = everyRule();
    std::int64_t shifts = 0;
    for (auto _ : state) {
        for (const ShiftClientInput& client : clients) {
            // Every test from index 1 on is compared with the test at refs[0], under every rule.
            // The test at index 0 is never the compared test.
            const auto refs = ReferenceIndexes(client);
            for (std::size_t i = 1; i < client.tests.size(); ++i) {
                const ShiftTestInput& test = client.tests[i];
                const ShiftTestInput& reference = client.tests[std::size_t(refs[0])];
                for (const ShiftRule& rule : rules) {
                    const ShiftResult r = EvaluateShift(
                        reference.air, test.air, {reference.age, test.age}, client.sex, rule);
                    // The bool adds 1 for each Shift verdict and 0 otherwise.
                    shifts += r.overall() == ShiftVerdict::Shift;
                }
            }
        }
    }
    benchmark::DoNotOptimize(shifts);
    // Items per pass are 1 000 000 tests, the same figure as in everyRuleInMemory, so the two
    // rates can be compared.
    state.SetItemsProcessed(state.iterations() * kClients * kTestsPerClient);
}
BENCHMARK(everyRuleVerdictsOnly)->Unit(benchmark::kMillisecond)->Iterations(1);

// The stored pass on the large folder: tests read from Z_TEST.DBF, results written to
// Z_SHIFT.DBF (written over on later runs).
void everyRuleOnLargeFolder(benchmark::State& state) {
    // The folder is generated if absent before its path is used.
    benchsupport::ensureFolder();
    const QString folder = benchsupport::benchFolder();
    const FixedClock clock(QDate(2024, 6, 1));
    // EvaluateAllShifts gets only the folder and the date, so the rules are stored in the folder
    // first. If storing fails, the run is skipped.
    if (!SaveShiftRules(folder, everyRule(), clock, QStringLiteral("bench")).isDone()) {
        state.SkipWithError("the rules could not be stored");
        return;
    }
    ShiftPassSummary summary;
    // Only the last pass's summary is kept for the counters.
    for (auto _ : state)
        summary = EvaluateAllShifts(folder, clock.today());
    state.counters["clients"] = summary.clients;
    state.counters["tests"] = summary.tests;
    state.counters["results"] = summary.results;
    state.counters["shifts"] = summary.shifts;
    state.SetItemsProcessed(state.iterations() * summary.tests);
}
BENCHMARK(everyRuleOnLargeFolder)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // The Qt application object exists for the whole run, before any benchmark is initialised or
    // run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "check/CheckBench.h"
#include "check/RecordFiles.h"
#include "results/ExportCsv.h"
#include "results/ResultsStore.h"
#include "results/RunRows.h"

namespace ktx::results::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct ScratchDir {
    ScratchDir()
    {
        char pattern[] = "/tmp/ktx-results-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~ScratchDir() { fs::remove_all(path); }
    std::string path;
};

// A real record of the simulated tracker with a failed GNSS step, as JSON.
const json& sampleRecord()
{
    static const json record = [] {
        check::test::CheckBench bench;
        bench.scenario.gnss.antenna = sim::AntennaWiring::Break;
        bench.step("gsm").skip = true;
        return json::parse(check::recordJson(bench.run()));
    }();
    return record;
}

RunRows rowsOf(const json& record)
{
    RunRows rows;
    std::string error;
    EXPECT_TRUE(runRowsFromJson(record.dump(2), rows, error)) << error;
    return rows;
}

TEST(ResultsRunRows, ARecordFlattensIntoItsRunStepsAndMeasurements)
{
    const json& record = sampleRecord();
    const RunRows rows = rowsOf(record);
    EXPECT_EQ(rows.serial, record["device"]["serial"]);
    EXPECT_EQ(rows.start, record["start"]);
    EXPECT_EQ(rows.steps.size(), record["steps"].size());
    size_t measurements = 0;
    for (const json& step : record["steps"])
        measurements += step["measurements"].size();
    ASSERT_EQ(rows.measurements.size(), measurements);
    ASSERT_GT(measurements, 5u);
    // Each measurement keeps its step, value text and limits.
    for (const MeasurementRow& m : rows.measurements) {
        const json& source = record["steps"][m.stepIndex]["measurements"][m.index];
        EXPECT_EQ(m.name, source["name"]);
        if (source["value"].is_null())
            EXPECT_FALSE(m.value);
        else if (source["value"].is_string())
            EXPECT_EQ(m.value, source["value"].get<std::string>());
        else
            EXPECT_EQ(json::parse(m.value.value()), source["value"]) << m.name;
        EXPECT_EQ(m.low.has_value(), !source["limits"]["low"].is_null()) << m.name;
    }
}

// The id follows the record's content, not its layout: the same record
// stored twice is one run, any change another.
TEST(ResultsRunRows, TheRunIdIsTheRecordsContent)
{
    json record = sampleRecord();
    const std::string id = rowsOf(record).runId;
    RunRows compact;
    std::string error;
    ASSERT_TRUE(runRowsFromJson(record.dump(), compact, error));
    EXPECT_EQ(compact.runId, id);
    for (const char* key : {"station", "start"}) {
        json changed = record;
        changed[key] = "2026-12-09T12:00:00.001Z";
        EXPECT_NE(rowsOf(changed).runId, id) << key;
    }
}

TEST(ResultsRunRows, WhatIsNoRecordIsNamedByItsKey)
{
    struct Case {
        const char* what;
        std::function<void(json&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"no JSON", nullptr, "not a check record (no JSON object)"},
        {"no device", [](json& r) { r.erase("device"); }, "key \"device\" is missing"},
        {"serial a number", [](json& r) { r["device"]["serial"] = 5; }, "key \"device.serial\" is not a text"},
        {"steps an object", [](json& r) { r["steps"] = json::object(); }, "key \"steps\" is not a list"},
        {"duration a fraction", [](json& r) { r["steps"][1]["durationMs"] = 1.5; },
            "key \"steps[1].durationMs\" is not a whole number"},
        {"limit a text", [](json& r) { r["steps"][1]["measurements"][0]["limits"]["low"] = "1"; },
            "key \"steps[1].measurements[0].limits.low\" is not a number"},
        {"empty serial", [](json& r) { r["device"]["serial"] = ""; }, "no serial"},
    };
    for (const Case& c : cases) {
        json record = sampleRecord();
        std::string text = "[1, 2";
        if (c.spoil) {
            c.spoil(record);
            text = record.dump();
        }
        RunRows rows;
        rows.serial = "kept";
        std::string error;
        EXPECT_FALSE(runRowsFromJson(text, rows, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(rows.serial, "kept") << c.what;
    }
}

TEST(ResultsTarget, TheTextChoosesTheEngineAndHidesThePassword)
{
    struct Case {
        const char* text;
        Engine engine;
        const char* shown;
        const char* connection;
    };
    const Case cases[] = {
        {"records/korvantix-results.sqlite", Engine::Sqlite, "records/korvantix-results.sqlite",
            "db=\"records/korvantix-results.sqlite\" timeout=10"},
        {"sqlite:host=a.db", Engine::Sqlite, "host=a.db", "db=\"host=a.db\" timeout=10"},
        {"/tmp/a b.sqlite", Engine::Sqlite, "/tmp/a b.sqlite", "db=\"/tmp/a b.sqlite\" timeout=10"},
        {"postgresql://line:s3cret@db.local/results", Engine::Postgresql, "postgresql://line:***@db.local/results",
            "postgresql://line:s3cret@db.local/results?connect_timeout=10"},
        {"postgres://db.local/results?sslmode=require&password=x", Engine::Postgresql,
            "postgres://db.local/results?sslmode=require&password=***",
            "postgres://db.local/results?sslmode=require&password=x&connect_timeout=10"},
        {"host=db dbname=results password='a b' user=line", Engine::Postgresql,
            "host=db dbname=results password=*** user=line",
            "host=db dbname=results password='a b' user=line connect_timeout=10"},
        {" dbname=results connect_timeout=2 password=pw", Engine::Postgresql, " dbname=results connect_timeout=2 password=***",
            " dbname=results connect_timeout=2 password=pw"},
    };
    for (const Case& c : cases) {
        const ResultsTarget target = parseResultsTarget(c.text);
        EXPECT_EQ(target.engine, c.engine) << c.text;
        EXPECT_EQ(shownTarget(target), c.shown) << c.text;
        std::string error;
        EXPECT_EQ(connectionText(target, 10, error), c.connection) << c.text;
        EXPECT_EQ(error, "") << c.text;
    }
    std::string error;
    connectionText(parseResultsTarget("a\"b.sqlite"), 10, error);
    EXPECT_NE(error.find("'\"'"), std::string::npos) << error;
}

TEST(ResultsExport, CsvQuotesWhatNeedsItAndWritesPointDecimals)
{
    ExportRow row;
    row.runId = "id";
    row.serial = "1234567";
    row.station = "Линия 1, стенд \"Б\"";
    row.operatorName = "Иванов\nИ.";
    row.name = "supply";
    row.value = "12.8";
    row.units = "V";
    row.low = 11.5;
    row.outcome = "pass";
    ExportRow unread = row;
    unread.value.reset();
    unread.low.reset();
    unread.high = -0.25;
    const std::string csv = exportCsv({row, unread});
    EXPECT_EQ(csv,
        "run_id,serial,station,operator,run_start,run_outcome,step,step_type,step_outcome,measurement,value,units,"
        "low,high,outcome\r\n"
        "id,1234567,\"Линия 1, стенд \"\"Б\"\"\",\"Иванов\nИ.\",,,,,,supply,12.8,V,11.5,,pass\r\n"
        "id,1234567,\"Линия 1, стенд \"\"Б\"\"\",\"Иванов\nИ.\",,,,,,supply,,V,,-0.25,pass\r\n");
}

// A station, operator, step or unit name a spreadsheet would run as a
// formula comes out as text; a value or limit that is a number, a negative
// one included, stays a number.
TEST(ResultsExport, FormulaLikeTextsStayTextsAndNegativeNumbersStayNumbers)
{
    struct Case {
        const char* text;
        const char* cell;
    };
    const Case texts[] = {
        {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"+1+cmd|' /C calc'!A0", "'+1+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"-5", "'-5"},  // a name, not a value
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\t=1+1", "'\t=1+1"},
        {"\r=1+1", "\"'\r=1+1\""},
        {"Линия 1 = стенд", "Линия 1 = стенд"},
        {"", ""},
    };
    for (const Case& c : texts) {
        ExportRow row;
        row.runId = "id";
        row.serial = c.text;
        row.station = row.operatorName = row.stepName = row.name = row.units = c.text;
        row.runStart = "2026-12-10T14:14:25.000Z";
        row.runOutcome = row.stepOutcome = row.outcome = "fail";
        row.stepType = "supply";
        row.value = "-0.25";
        row.low = -11.5;
        row.high = -0.125;
        const std::string cell = c.cell;
        const std::string line = "id," + cell + "," + cell + "," + cell + ",2026-12-10T14:14:25.000Z,fail," + cell +
                                 ",supply,fail," + cell + ",-0.25," + cell + ",-11.5,-0.125,fail\r\n";
        const std::string csv = exportCsv({row});
        EXPECT_EQ(csv.substr(csv.find("\r\n") + 2), line) << c.text;
    }

    const Case values[] = {
        {"-0.25", "-0.25"},
        {"-12", "-12"},
        {"1e+20", "1e+20"},
        {"0", "0"},
        {"-1+2", "'-1+2"},
        {"-inf", "'-inf"},
        {"-", "'-"},
        {"=1", "'=1"},
        {"@A1", "'@A1"},
        {"нет ответа", "нет ответа"},
    };
    for (const Case& c : values) {
        ExportRow row;
        row.value = c.text;
        const std::string csv = exportCsv({row});
        EXPECT_EQ(csv.substr(csv.find("\r\n") + 2), std::string(",,,,,,,,,,") + c.cell + ",,,,\r\n") << c.text;
    }
}

TEST(ResultsExport, DatesBecomeInclusiveBoundsOrAreRefused)
{
    struct Case {
        const char* text;
        DateBound bound;
        const char* iso;  // nullptr: refused
    };
    const Case cases[] = {
        {"2026-12-10", DateBound::From, "2026-12-10T00:00:00.000Z"},
        {"2026-12-10", DateBound::To, "2026-12-10T23:59:59.999Z"},
        {"2026-12-10T14:14:25Z", DateBound::From, "2026-12-10T14:14:25.000Z"},
        {"2026-12-10T14:14:25Z", DateBound::To, "2026-12-10T14:14:25.999Z"},
        {"2024-02-29", DateBound::From, "2024-02-29T00:00:00.000Z"},
        {"2026-02-29", DateBound::From, nullptr},
        {"2026-12-10T24:00:00Z", DateBound::To, nullptr},
        {"2026-12-10T14:14:25", DateBound::To, nullptr},
        {"10.12.2026", DateBound::From, nullptr},
        {"2026-12-10 ", DateBound::From, nullptr},
        {"", DateBound::From, nullptr},
    };
    for (const Case& c : cases) {
        std::string iso = "untouched";
        EXPECT_EQ(storedTimeBound(c.text, c.bound, iso), c.iso != nullptr) << c.text;
        EXPECT_EQ(iso, c.iso ? c.iso : "untouched") << c.text;
    }
}

// The same store tests on SQLite, and on PostgreSQL when a server is given
// (tests/results/with-postgres.sh sets KTX_TEST_POSTGRES).
class ResultsStoreTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Sqlite) {
            target = {Engine::Sqlite, scratch.path + "/results.sqlite"};
            return;
        }
        const char* server = std::getenv("KTX_TEST_POSTGRES");
        const char* bin = std::getenv("KTX_TEST_PG_BIN");
        if (!server || !bin)
            GTEST_SKIP() << "no PostgreSQL server (run under tests/results/with-postgres.sh)";
        static int databases = 0;
        const std::string name = "unit_" + std::to_string(::getpid()) + "_" + std::to_string(++databases);
        const std::string create = std::string(bin) + "/psql '" + server + " dbname=postgres' -qc 'CREATE DATABASE " +
                                   name + "'";
        ASSERT_EQ(std::system(create.c_str()), 0) << create;
        target = {Engine::Postgresql, std::string(server) + " dbname=" + name};
    }

    ResultsStore& opened(ResultsStore& store)
    {
        std::string error;
        EXPECT_TRUE(store.open(target, error)) << error;
        return store;
    }

    // The sample record at another station and start.
    static RunRows run(const std::string& station, const std::string& start)
    {
        json record = sampleRecord();
        record["station"] = station;
        record["start"] = start;
        return rowsOf(record);
    }

    ScratchDir scratch;
    ResultsTarget target;
};

TEST_P(ResultsStoreTest, ARunIsStoredOnceAndReadBackWhole)
{
    ResultsStore store;
    opened(store);
    const RunRows first = run("Линия 1", "2026-12-09T12:00:00.000Z");
    std::string error;
    EXPECT_EQ(store.store(first, "/records/a.json", error), Stored::Added) << error;
    EXPECT_EQ(store.store(first, "/records/a.json", error), Stored::AlreadyThere) << error;
    EXPECT_EQ(store.store(run("Линия 2", "2026-12-10T12:00:00.000Z"), "", error), Stored::Added) << error;

    std::vector<HistoryRun> history;
    ASSERT_TRUE(store.history(first.serial, history, error)) << error;
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].station, "Линия 2");  // newest first
    EXPECT_EQ(history[1].start, "2026-12-09T12:00:00.000Z");
    EXPECT_EQ(history[1].recordFile, "/records/a.json");
    EXPECT_EQ(history[1].outcome, "fail");
    ASSERT_EQ(history[1].failedSteps.size(), 1u);
    EXPECT_EQ(history[1].failedSteps[0].name, "gnss");
    EXPECT_EQ(history[1].failedSteps[0].type, "gnss");
    EXPECT_FALSE(history[1].interrupted);
    ASSERT_TRUE(store.history("no such serial", history, error));
    EXPECT_TRUE(history.empty());

    std::vector<ExportRow> rows;
    ASSERT_TRUE(store.measurements("2026-12-09T00:00:00.000Z", "2026-12-09T23:59:59.999Z", rows, error)) << error;
    ASSERT_EQ(rows.size(), first.measurements.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const MeasurementRow& m = first.measurements[i];
        EXPECT_EQ(rows[i].name, m.name);
        EXPECT_EQ(rows[i].value, m.value) << m.name;
        EXPECT_EQ(rows[i].low, m.low) << m.name;
        EXPECT_EQ(rows[i].high, m.high) << m.name;
        EXPECT_EQ(rows[i].stepName, first.steps[m.stepIndex].name);
        EXPECT_EQ(rows[i].station, "Линия 1");
    }
    ASSERT_TRUE(store.measurements("2026-12-09T12:00:00.001Z", "9999-12-31T23:59:59.999Z", rows, error));
    EXPECT_EQ(rows.size(), first.measurements.size()) << "only the second run";
}

// Stations opening a new database and storing the same runs at once: one
// schema, each run once, no store failing.
TEST_P(ResultsStoreTest, StationsAtOnceCreateOneSchemaAndStoreEachRunOnce)
{
    constexpr int kStations = 4, kRuns = 15;
    std::vector<RunRows> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(run("Линия", "2026-12-09T12:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".000Z"));
    std::atomic<int> added{0}, failed{0};
    std::vector<std::thread> stations;
    for (int s = 0; s < kStations; ++s)
        stations.emplace_back([&] {
            ResultsStore store;
            std::string error;
            if (!store.open(target, error)) {
                ADD_FAILURE() << error;
                ++failed;
                return;
            }
            for (const RunRows& each : runs) {
                const Stored result = store.store(each, "", error);
                added += result == Stored::Added;
                if (result == Stored::Failed) {
                    ADD_FAILURE() << error;
                    ++failed;
                }
            }
        });
    for (std::thread& station : stations)
        station.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(added, kRuns);
    ResultsStore reader;
    std::vector<HistoryRun> history;
    std::string error;
    ASSERT_TRUE(opened(reader).history(runs[0].serial, history, error)) << error;
    EXPECT_EQ(history.size(), size_t{kRuns});
}

INSTANTIATE_TEST_SUITE_P(Engines, ResultsStoreTest, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
    [](const auto& info) { return info.param == Engine::Sqlite ? "Sqlite" : "Postgresql"; });

}  // namespace
}  // namespace ktx::results::test

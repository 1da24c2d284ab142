// The window's "История": the identified tracker's stored runs, from the
// database the window's "Протокол" writes, and each run's report.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "app/ui/HistoryDialog.h"
#include "app/ui/TKorvantixtest.h"
#include "widgets/DeviceActions.h"
#include "link/RealTimeSource.h"
#include "link/VirtualTimeSource.h"
#include "results/ResultsStore.h"
#include "sim/SimDriver.h"
#include "support/LocaleScope.h"
#include "support/SimulatedWindow.h"
#include "support/Widgets.h"

namespace ktx {
namespace {

// The process's time zone for a scope.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone)
    {
        if (const char* saved = std::getenv("TZ"))
            previous_ = saved;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZoneScope()
    {
        if (previous_)
            ::setenv("TZ", previous_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

// A run as another station (or an older program) stored it.
results::RunRows storedRun(const std::string& serial, const std::string& start, const std::string& outcome)
{
    results::RunRows run;
    run.runId = serial + "-" + start;
    run.serial = serial;
    run.description = "Korvantix";
    run.firmware = "PENK-1.2";
    run.station = "Линия 2";
    run.operatorName = "Петров";
    run.programVersion = "1.0";
    run.profileName = "line";
    run.profileHash = "fnv1a64:0000000000000000";
    run.start = run.end = start;
    run.outcome = outcome;
    return run;
}

results::StepRow step(int index, const std::string& name, const std::string& type, const std::string& outcome)
{
    results::StepRow row;
    row.index = index;
    row.name = name;
    row.type = type;
    row.outcome = outcome;
    return row;
}

struct HistoryWindow : test::SimulatedWindow {
    ~HistoryWindow()
    {
        for (QDialog* dialog : window.findChildren<QDialog*>())
            delete dialog;
    }
    QString database() const { return dir.filePath("protocols/korvantix-results.sqlite"); }

    // A whole "Протокол" run on the tracker, its dialog closed.
    void runProtocol()
    {
        window.findChild<QPushButton*>("ProtocolButton")->click();
        QDialog* dialog = window.findChild<QDialog*>("ProtocolDialog");
        ASSERT_NE(dialog, nullptr);
        delete dialog;
    }
    void store(const results::RunRows& run, const std::string& recordFile = "")
    {
        QDir().mkpath(dir.filePath("protocols"));
        results::ResultsStore store;
        std::string error;
        ASSERT_TRUE(store.open({results::Engine::Sqlite, database().toStdString()}, error)) << error;
        ASSERT_EQ(store.store(run, recordFile, error), results::Stored::Added) << error;
    }
    void chooseDatabase(const QString& database)
    {
        QFile settings(QString::fromStdString(window.settingsPath()));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[RESULTS]\r\nDatabase=" + database.toUtf8() + "\r\n");
    }
    HistoryDialog* openHistory()
    {
        auto* button = window.findChild<QPushButton*>("HistoryButton");
        EXPECT_NE(button, nullptr);
        if (!button)
            return nullptr;
        button->click();
        return window.findChild<HistoryDialog*>("HistoryDialog");
    }
};

QString text(QWidget* dialog, const char* name)
{
    auto* label = dialog->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("(no label %1)").arg(name);
}

QTreeWidget* runList(QWidget* dialog) { return dialog->findChild<QTreeWidget*>("HistoryList"); }

// The row's cells joined by " | ".
std::string row(QWidget* dialog, int index)
{
    QStringList cells;
    const QTreeWidgetItem* item = runList(dialog)->topLevelItem(index);
    for (int column = 0; item && column < HistoryDialog::kColumnCount; ++column)
        cells << item->text(column);
    return cells.join(QStringLiteral(" | ")).toStdString();
}

TEST(HistoryAction, ListsTheTrackersRunsNewestFirstWithTheirVerdictsAndFailedSteps)
{
    test::LocaleScope russian(test::russianLocale());
    TimeZoneScope moscow("MSK-3");
    HistoryWindow w;
    w.runProtocol();  // 2026-12-09, this station, passed
    results::RunRows failed = storedRun("1234567", "2026-11-20T08:05:09.000Z", "fail");
    failed.steps = {step(0, "identification", "identification", "pass"), step(1, "gnss", "gnss", "fail"),
        step(2, "Антенна ГЛОНАСС", "gnss", "error"), step(3, "supply", "supply", "marginal")};
    w.store(failed);
    results::RunRows interrupted = storedRun("1234567", "2026-11-21T10:00:00.000Z", "pass");
    interrupted.interrupted = true;
    w.store(interrupted);
    w.store(storedRun("1234567", "2026-11-19T23:30:00.000Z", "marginal"));
    w.store(storedRun("1234567", "2026-11-18T12:00:00.000Z", "not tested"));
    w.store(storedRun("7654321", "2026-11-22T12:00:00.000Z", "fail"));  // another tracker

    HistoryDialog* dialog = w.openHistory();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible() && dialog->isModal());
    EXPECT_EQ(text(dialog, "HistoryHeading"), QStringLiteral("Трекер 1234567: проверок 5, новые сверху."));
    EXPECT_TRUE(text(dialog, "HistoryDatabase").endsWith(w.database())) << text(dialog, "HistoryDatabase").toStdString();
    ASSERT_EQ(runList(dialog)->topLevelItemCount(), 5);

    // This station's run, by the user the window runs as, a few virtual
    // seconds after 12:00 UTC.
    const std::string protocolRun = row(dialog, 0);
    const std::string station = QSysInfo::machineHostName().toStdString();
    const std::string user = qEnvironmentVariable("USER").toStdString();
    EXPECT_TRUE(protocolRun.starts_with("09.12.2026 15:00:")) << protocolRun;
    EXPECT_EQ(protocolRun.substr(sizeof "09.12.2026 15:00:00" - 1), " | " + station + " | " + user + " | ГОДЕН | ");
    const std::string rows[] = {
        "21.11.2026 13:00:00 | Линия 2 | Петров | ПРОВЕРКА ПРЕРВАНА | ",
        "20.11.2026 11:05:09 | Линия 2 | Петров | НЕ ГОДЕН | GPS/ГЛОНАСС, Антенна ГЛОНАСС",
        "20.11.2026 02:30:00 | Линия 2 | Петров | ГОДЕН, на границе допуска | ",
        "18.11.2026 15:00:00 | Линия 2 | Петров | НЕ ПРОВЕРЕН | ",
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(row(dialog, i + 1), rows[i]) << i + 1;
    EXPECT_EQ(runList(dialog)->topLevelItem(2)->foreground(HistoryDialog::kVerdict).color(), QColor(Qt::red));
    dialog->resize(720, 300);
    test::saveScreenshot(*dialog, "history-dialog.png");
}

// The report of the run selected: handed to the desktop, or, where it
// cannot be, the note says why and shows the path.
TEST(HistoryAction, OpensTheSelectedRunsReportOrSaysWhereItIs)
{
    HistoryWindow w;
    w.runProtocol();
    w.store(storedRun("1234567", "2026-11-20T08:05:09.000Z", "pass"));  // stored with no record file
    const QStringList reports = QDir(w.dir.filePath("protocols")).entryList({"1234567-*.html"}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    const QString report = QDir(w.dir.filePath("protocols")).absoluteFilePath(reports[0]);

    struct Case {
        const char* what;
        int row;
        bool opens;
        bool reportGone;
        const char* note;  // nullptr: none shown
        bool pathShown;
    };
    const Case cases[] = {
        {"opened", 0, true, false, nullptr, false},
        {"nothing opens HTML", 0, false, false, "Отчёт открыть нечем", true},
        {"no record file stored", 1, true, false, "в базе не записано", false},
        {"the report deleted", 0, true, true, "Отчёта нет на этом компьютере", true},
    };
    for (const Case& c : cases) {
        if (c.reportGone) {
            ASSERT_TRUE(QFile::remove(report));
        }
        HistoryDialog* dialog = w.openHistory();
        ASSERT_NE(dialog, nullptr) << c.what;
        QList<QUrl> asked;
        dialog->setUrlOpener([&asked, &c](const QUrl& url) {
            asked << url;
            return c.opens;
        });
        runList(dialog)->setCurrentItem(runList(dialog)->topLevelItem(c.row));
        auto* open = dialog->findChild<QPushButton*>("HistoryOpenReport");
        ASSERT_TRUE(open->isEnabled()) << c.what;
        open->click();
        const bool canOpen = c.row == 0 && !c.reportGone;
        EXPECT_EQ(asked, canOpen ? QList<QUrl>{QUrl::fromLocalFile(report)} : QList<QUrl>{}) << c.what;
        auto* note = dialog->findChild<QLabel*>("HistoryNote");
        EXPECT_EQ(note->isVisible(), c.note != nullptr) << c.what;
        if (c.note) {
            EXPECT_TRUE(note->text().contains(QString::fromUtf8(c.note))) << c.what << ": " << note->text().toStdString();
        }
        auto* path = dialog->findChild<QLineEdit*>("HistoryPath");
        EXPECT_EQ(path->isVisible(), c.pathShown) << c.what;
        if (c.pathShown) {
            EXPECT_EQ(path->text(), report) << c.what;
        }
        delete dialog;
    }
}

// A database that cannot be read says what and where in the dialog, and
// a look at the history changes nothing in it.
TEST(HistoryAction, SaysWhyWhenTheDatabaseCannotBeRead)
{
    HistoryWindow w;
    const QString notDatabase = w.dir.filePath("notes.sqlite");
    {
        QFile file(notDatabase);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database, a technician's notes\n");
    }
    // A database a newer program made (Python's sqlite3, as the results
    // tests make one).
    const QString newer = w.dir.filePath("newer.sqlite");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"),
        QStringLiteral("import sqlite3, sys\n"
                       "db = sqlite3.connect(sys.argv[1])\n"
                       "db.execute('CREATE TABLE schema_version (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL)')\n"
                       "db.execute(\"INSERT INTO schema_version VALUES (99, '2030-01-01T00:00:00.000Z')\")\n"
                       "db.commit()\n"),
        newer});
    ASSERT_TRUE(python.waitForFinished(20000) && python.exitCode() == 0) << python.readAllStandardError().toStdString();
    struct Case {
        QString database;
        const char* detail;
        const char* hidden;  // never shown
    };
    const Case cases[] = {
        {QStringLiteral("postgresql://ktx:secret@127.0.0.1:1/results"), "could not be opened", "secret"},
        {w.dir.filePath("gone/results.sqlite"), "could not be opened", nullptr},
        {notDatabase, "not a database", nullptr},
        {newer, "has schema version 99; this program knows versions up to 2", nullptr},
    };
    for (const Case& c : cases) {
        w.chooseDatabase(c.database);
        HistoryDialog* dialog = w.openHistory();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(text(dialog, "HistoryHeading").startsWith(QStringLiteral("Историю прочитать не удалось")))
            << text(dialog, "HistoryHeading").toStdString();
        const QString note = text(dialog, "HistoryNote");
        EXPECT_TRUE(note.contains(QString::fromUtf8(c.detail))) << note.toStdString();
        if (c.hidden) {
            EXPECT_FALSE(note.contains(QString::fromUtf8(c.hidden))) << note.toStdString();
            EXPECT_FALSE(text(dialog, "HistoryDatabase").contains(QString::fromUtf8(c.hidden)));
        }
        EXPECT_EQ(runList(dialog)->topLevelItemCount(), 0);
        if (c.database == newer)
            test::saveScreenshot(*dialog, "history-dialog-newer-database.png");
        delete dialog;
    }
    QFile file(notDatabase);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "not a database, a technician's notes\n");
    EXPECT_FALSE(QFile::exists(w.dir.filePath("gone")));
}

// No runs yet: said so, and no database is made by looking.
TEST(HistoryAction, ATrackerNeverCheckedHasAnEmptyHistoryAndNoDatabaseIsMade)
{
    HistoryWindow w;
    HistoryDialog* dialog = w.openHistory();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(text(dialog, "HistoryHeading").contains(QStringLiteral("ещё не проверялся")))
        << text(dialog, "HistoryHeading").toStdString();
    EXPECT_FALSE(QFile::exists(w.database()));
}

// The tracker is the one identified now: one unplugged since its runs
// were stored has no history to show.
TEST(HistoryAction, SaysSoWhenNoTrackerIsIdentified)
{
    HistoryWindow w;
    w.runProtocol();
    w.simulator.setPlugged(false);
    w.window.postDeviceChange();
    QApplication::processEvents();
    HistoryDialog* dialog = w.openHistory();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(text(dialog, "HistoryHeading").startsWith(QStringLiteral("Трекер не опознан")))
        << text(dialog, "HistoryHeading").toStdString();
    EXPECT_EQ(runList(dialog)->topLevelItemCount(), 0);
}

// While a modem update has the tracker, "История" waits greyed and says why.
TEST(HistoryAction, IsGreyedWhileAnExclusiveActionHasTheTracker)
{
    HistoryWindow w;
    auto* button = w.window.findChild<QPushButton*>("HistoryButton");
    bool greyedDuring = false;
    QString tipDuring;
    DeviceActions::Action update;
    update.stop = std::make_shared<std::atomic<bool>>(false);
    update.work = [&] {
        greyedDuring = !button->isEnabled();
        tipDuring = button->toolTip();
    };
    ASSERT_TRUE(w.window.deviceActions().enqueue(std::move(update)));
    EXPECT_TRUE(greyedDuring);
    EXPECT_TRUE(tipDuring.contains(QStringLiteral("занят"))) << tipDuring.toStdString();
    EXPECT_TRUE(button->isEnabled());
}

// On the real clock the read is a device action on the worker: the click
// returns at once, the list follows, and a dialog closed before it is not
// touched.
TEST(HistoryAction, OnTheWorkerTheClickReturnsAtOnceAndTheListFollows)
{
    qputenv("KTX_NO_BROWSER", "1");
    QTemporaryDir dir;
    RealTimeSource time;
    sim::SimDriver simulator(time, sim::defaultScenario());
    TKorvantixtest window(simulator, time, dir.path().toStdString());
    {
        QDir().mkpath(dir.filePath("protocols"));
        results::ResultsStore store;
        std::string error;
        ASSERT_TRUE(store.open({results::Engine::Sqlite, dir.filePath("protocols/korvantix-results.sqlite").toStdString()},
            error)) << error;
        ASSERT_EQ(store.store(storedRun("1234567", "2026-11-20T08:05:09.000Z", "pass"), "", error),
            results::Stored::Added) << error;
    }
    window.show();
    auto* button = window.findChild<QPushButton*>("HistoryButton");
    ASSERT_TRUE(test::identifiedOnTheWorker(window));

    button->click();
    auto* closed = window.findChild<HistoryDialog*>("HistoryDialog");
    ASSERT_NE(closed, nullptr);
    closed->close();  // before its read has come back
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return window.findChild<HistoryDialog*>("HistoryDialog") == nullptr && !window.deviceActions().busy();
    }, 5000));

    button->click();
    auto* dialog = window.findChild<HistoryDialog*>("HistoryDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(text(dialog, "HistoryHeading").startsWith(QStringLiteral("Читаю"))) << "read on the GUI thread";
    EXPECT_TRUE(QTest::qWaitFor([&] { return runList(dialog)->topLevelItemCount() == 1; }, 20000));
    delete dialog;
}

}  // namespace
}  // namespace ktx

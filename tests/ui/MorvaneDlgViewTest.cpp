/*
 * Drives the Qt view of MorvaneDlg through its real modal loop. Each test builds a MorvaneDlg over
 * the fixture's PackageStore and QtMessageBoxService, wraps it in a MorvaneDlgView, and hands a
 * script to run(). run() queues the script so it acts from inside view.exec(). Library progress is
 * imitated by post(), which sends LibraryMessage records from other threads to the window
 * registered as "Morvane". Message boxes are answered by pressInNextBox, which is armed before the
 * step that opens the box. The script copies what it sees into locals, and these are checked after
 * exec() returns.
 */
#include "MessageBoxPresser.h"
#include "qt/MorvaneDlgView.h"
#include "qt/QtMessageBoxService.h"

#include "TestPause.h"
#include "WorkingFolder.h"
#include "platform/WindowDirectory.h"

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The result exec() is expected to return when Escape ends the window after a failed run.
constexpr int CancelAnswer = 2;

// One package "Logs" gathering the newest two .log files of a fixture folder; everything is
// selected, FTP is off, and the machine ID is the computer name.
class MorvaneDlgViewTest : public ::testing::Test {
protected:
    // Writes the settings store and the fixture files. notes.txt does not match *.log, so it is
    // there to show that the file filter is applied.
    void SetUp() override
    {
        folder.write("Morvane Package/Morvane.ini",
                     "[CONFIGURATION]\r\nLocal Directory=.\\BugReports\\\r\nPerform FTP=0\r\nPassword Enable=0\r\n"
                     "Computer Name=1\r\nRegistry Field=NULL\r\nUser Defined=NULL\r\n"
                     "[SELECT PACKAGE]\r\n0)Name=Logs\r\n");
        folder.write("Morvane Package/package_Logs.ini",
                     "[FILES]\r\n0)Filenum=2\r\n0)Directory=.\\fixture\\\r\n0)FileFormat=*.log\r\n0)Recursive=0\r\n");
        folder.write("fixture/first.log", "first\n");
        folder.write("fixture/second.log", "second\n");
        folder.write("fixture/notes.txt", "not gathered\n");
    }

    // qobject_cast yields null if the control is not a QPushButton. The tests dereference the
    // result directly, so the id must name a button.
    QPushButton* button(MorvaneDlgView& view, int id) { return qobject_cast<QPushButton*>(view.screen().control(id)); }

    // Runs the window modally while the script acts on it; returns the window's result.
    int run(MorvaneDlgView& view, std::function<void()> script)
    {
        // A zero-delay timer fires only once exec() has started its event loop, so the script acts
        // on the shown modal window. The script, or a report it triggers, must end the window;
        // otherwise exec() never returns.
        QTimer::singleShot(0, &view, std::move(script));
        return view.exec();
    }

    // Safe to call from any thread because it only posts the message. The tests use eventCode -1
    // for a running step, 0 with "Completed." to finish, and 3 with a message for a failure.
    // updateStatus is set so that the status text is applied.
    static void post(int progress, const char* status, int eventCode, const char* message = "")
    {
        auto record = std::make_shared<LibraryMessage>();
        record->progress = progress;
        record->statusText = status;
        record->messageText = message;
        record->eventCode = eventCode;
        record->updateStatus = 1;
        // findWindow gives 0 once the window is gone, as the first test checks, so post() only
        // reaches a view whose exec() is still running.
        platform::postMessage(platform::findWindow("Morvane"), platform::registerWindowMessage(LibraryMessageName),
                              LibraryMessageParam, std::move(record));
    }

    testsupport::WorkingFolder folder;
    testsupport::TestPause pauses;
    PackageStore store;
    QtMessageBoxService boxes;
    std::vector<std::string> requests;
    // Records the time argument of each collection request and returns 100u instead of running the
    // library. requests.size() therefore counts how many times Collect started a run. Tests built
    // without this recorder run the real library.
    MorvaneDlg::CollectionEntry recorder = [this](const std::string&, const std::string&, const std::string& time,
                                                  int) {
        requests.push_back(time);
        return 100u;
    };
};

} // namespace

TEST_F(MorvaneDlgViewTest, OpensCollapsedAsMorvaneGrowsWithOptionsAndEndsOnTheCompletedReport)
{
    MorvaneDlg window(store, &boxes, recorder);
    MorvaneDlgView view(window);
    auto* progress = qobject_cast<QProgressBar*>(view.screen().control(MorvaneDlg::ProgressBar));
    // The spy catches every value change: the initial 0, each posted step, and the final 100 set
    // after the completed report.
    QSignalSpy progressSteps(progress, &QProgressBar::valueChanged);
    QSize collapsed;
    QSize expanded;
    QString title;
    QString expandedCaption;
    bool registered = false;
    QString statusAfterZip;

    const int result = run(view, [&] {
        collapsed = view.size();
        title = view.windowTitle();
        registered = platform::findWindow("Morvane") != 0;
        QTest::mouseClick(button(view, MorvaneDlg::OptionsButton), Qt::LeftButton);
        expanded = view.size();
        expandedCaption = button(view, MorvaneDlg::OptionsButton)->text();

        auto* status = qobject_cast<QLabel*>(view.screen().control(MorvaneDlg::StatusLine));
        // The posts come from another thread, as real library reports would. The thread is joined
        // so that all three messages are queued before QTRY_COMPARE spins the event loop until the
        // bar shows 60.
        std::thread worker([] {
            post(20, "Running...", -1);
            post(40, "Running...", -1);
            post(60, "Zip Files", -1);
        });
        worker.join();
        QTRY_COMPARE(progress->value(), 60);
        statusAfterZip = status->text();
        // eventCode 0 ends the window. exec() returns once this script has finished.
        std::thread last([] { post(95, "Completed.", 0); });
        last.join();
    });

    EXPECT_EQ(result, box::AnswerOk);
    EXPECT_EQ(collapsed, QSize(508, 220));
    EXPECT_EQ(expanded, QSize(508, 550));
    EXPECT_EQ(expandedCaption, "&Options <<");
    EXPECT_EQ(title, "Morvane");
    EXPECT_TRUE(registered);
    EXPECT_EQ(platform::findWindow("Morvane"), 0u);
    EXPECT_EQ(statusAfterZip, "Zip Files");
    std::vector<int> steps;
    for (const QList<QVariant>& step : progressSteps)
        steps.push_back(step.at(0).toInt());
    // 95 is the completed report's own value; the bar is then set to 100 as the window completes.
    EXPECT_EQ(steps, (std::vector<int>{0, 20, 40, 60, 95, 100}));
    EXPECT_FALSE(view.isVisible());
}

TEST_F(MorvaneDlgViewTest, TheWindowMenuHoldsAboutAndTheUserGuide)
{
    MorvaneDlg window(store, &boxes, recorder);
    MorvaneDlgView view(window);
    QStringList items;
    run(view, [&] {
        // Separators have empty text and are skipped, so only the two real items are compared.
        for (QAction* action : view.windowMenu()->actions())
            if (!action->isSeparator())
                items << action->text();
        view.close();
    });
    EXPECT_EQ(items, (QStringList{"&About Morvane", "Morvane User &Guide"}));
}

TEST_F(MorvaneDlgViewTest, WhileCollectingNeitherTheCloseBoxNorEscapeEndsTheWindow)
{
    // The current settings turn FTP on. Collect is clicked with no box armed, so this test relies
    // on no transfer confirmation being asked.
    folder.write("Morvane Package/Current_Morvane.ini",
                 "[CONFIGURATION]\r\nPerform FTP=1\r\n[SELECT PACKAGE]\r\n0)Name=Logs\r\n");
    MorvaneDlg window(store, &boxes, recorder);
    MorvaneDlgView view(window);
    bool visibleAfterClose = false;
    bool visibleAfterEscape = false;
    bool collectEnabledWhileRunning = true;
    SeenBox failure;

    const int result = run(view, [&] {
        // With the recorder in place, Collect only records one request, and the window waits in
        // its collecting state.
        QTest::mouseClick(button(view, MorvaneDlg::CollectButton), Qt::LeftButton);
        collectEnabledWhileRunning = button(view, MorvaneDlg::CollectButton)->isEnabled();
        // Both close() and Escape are ignored while collecting, as the visibility checks after
        // each one show.
        view.close();
        visibleAfterClose = view.isVisible();
        QTest::keyClick(&view, Qt::Key_Escape);
        visibleAfterEscape = view.isVisible();

        // Armed before the failure is posted, so the error box that the report opens gets its Ok.
        pressInNextBox(QMessageBox::Ok, failure);
        std::thread worker([] { post(20, "No packages are available.", 3, "No packages are available."); });
        worker.join();
        QTRY_VERIFY(failure.pressed);
        // After the failure, Collect is enabled again. The Escape that follows then does end the
        // window, with CancelAnswer.
        QTRY_VERIFY(button(view, MorvaneDlg::CollectButton)->isEnabled());
        QTest::keyClick(&view, Qt::Key_Escape);
    });

    EXPECT_EQ(requests.size(), 1u);
    EXPECT_FALSE(collectEnabledWhileRunning);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_TRUE(visibleAfterEscape);
    EXPECT_EQ(failure.caption, "Error");
    EXPECT_EQ(failure.text, "No packages are available.");
    EXPECT_EQ(result, CancelAnswer);
}

TEST_F(MorvaneDlgViewTest, CollectRunsTheLibraryToTheArchiveAndTheWindowCloses)
{
    // No recorder: Collect runs the library for real, and the archive lands in the BugReports
    // folder named by "Local Directory".
    MorvaneDlg window(store, &boxes);
    MorvaneDlgView view(window);
    auto* progress = qobject_cast<QProgressBar*>(view.screen().control(MorvaneDlg::ProgressBar));
    SeenBox transferOff;

    const int result = run(view, [&] {
        // FTP is off in Morvane.ini, so Collect first asks a Confirmation; Yes lets the run go
        // ahead.
        pressInNextBox(QMessageBox::Yes, transferOff);
        QTest::mouseClick(button(view, MorvaneDlg::CollectButton), Qt::LeftButton);
    });

    EXPECT_EQ(result, box::AnswerOk);
    EXPECT_TRUE(transferOff.pressed);
    EXPECT_EQ(transferOff.caption, "Confirmation");
    EXPECT_EQ(progress->value(), 100);
    std::vector<std::filesystem::path> archives;
    std::error_code error;
    // The error_code overload makes a missing folder give no entries rather than throw, so that
    // case fails on the count instead.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "BugReports", error))
        if (entry.path().extension() == ".zip")
            archives.push_back(entry.path());
    EXPECT_EQ(archives.size(), 1u);
}

TEST_F(MorvaneDlgViewTest, AStartWithAnEmptyStoreWritesNoSettingsAndTheRunReportsThemMissing)
{
    // Replaces the store with an empty folder, so no settings file exists when the window starts.
    std::filesystem::remove_all(folder.path() / "Morvane Package");
    std::filesystem::create_directory(folder.path() / "Morvane Package");
    MorvaneDlg window(store, &boxes);
    MorvaneDlgView view(window);
    std::vector<std::string> storeAfterStart;
    SeenBox noPackages;
    SeenBox failure;

    run(view, [&] {
        // Lists the store right after start-up; the check below expects it to be still empty.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "Morvane Package"))
            storeAfterStart.push_back(entry.path().filename().string());
        // With no packages, Collect first asks whether to go on; Yes starts a run that then fails
        // on the missing settings.
        pressInNextBox(QMessageBox::Yes, noPackages);
        QTest::mouseClick(button(view, MorvaneDlg::CollectButton), Qt::LeftButton);
        // Armed after the click returns. The click's own box was already answered, and the failure
        // box arrives later from the run.
        pressInNextBox(QMessageBox::Ok, failure);
        QTRY_VERIFY(failure.pressed);
        QTRY_VERIFY(button(view, MorvaneDlg::CollectButton)->isEnabled());
        QTest::keyClick(&view, Qt::Key_Escape);
    });

    EXPECT_EQ(storeAfterStart, std::vector<std::string>{});
    EXPECT_EQ(noPackages.text, "No packages are selected.\nDo you want to continue?");
    EXPECT_EQ(failure.caption, "Error");
    EXPECT_EQ(failure.text, "Missing or invalid File config.");
    EXPECT_FALSE(folder.exists("Morvane Package/Current_Morvane.ini"));
}

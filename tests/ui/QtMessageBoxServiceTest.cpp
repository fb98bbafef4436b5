/*
 * Checks QtMessageBoxService: a MessageKind picks the caption, the style flags pick the
 * QMessageBox buttons and icon, and the pressed button comes back as a box:: answer. The second
 * test routes a question from a worker thread through LibraryMessageBoxHook. It shows that the box
 * opens on the user interface thread while the worker waits for the answer.
 */
#include "MessageBoxPresser.h"
#include "qt/QtMessageBoxService.h"

#include "WorkingFolder.h"
#include "store/PackageStore.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(QtMessageBoxService, ShowsTheCaptionOfTheKindWithTheButtonsAndIconOfTheStyle)
{
    QtMessageBoxService service;
    SeenBox seen;
    pressInNextBox(QMessageBox::No, seen);

    EXPECT_EQ(service.show(MessageKind::Error, "Missing or invalid value in ZIP Password field", box::YesNo | box::IconHand),
              box::AnswerNo);
    EXPECT_EQ(seen.caption, "Error");
    EXPECT_EQ(seen.text, "Missing or invalid value in ZIP Password field");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);

    pressInNextBox(QMessageBox::Ok, seen);
    EXPECT_EQ(service.show(MessageKind::Information, "Done", box::Ok | box::IconInformation), box::AnswerOk);
    EXPECT_EQ(seen.caption, "Information");
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
}

TEST(QtMessageBoxService, ALibraryWorkerWaitsForTheAnswerGivenOnTheUserInterfaceThread)
{
    testsupport::WorkingFolder folder;
    QtMessageBoxService service;
    LibraryMessageBoxHook hook(service);
    SeenBox seen;
    std::atomic<bool> finished = false;
    bool answeredBeforeReturn = false;
    int answer = 0;
    pressInNextBox(QMessageBox::Yes, seen);

    std::thread worker([&] {
        // ReportMessage on a fresh PackageStore reaches the service through the hook installed
        // above.
        answer = PackageStore().ReportMessage("Go on?", box::YesNo | box::IconQuestion, true, true);
        // Read after ReportMessage returns: true proves the worker was held until the button was
        // pressed.
        answeredBeforeReturn = seen.pressed;
        finished = true;
    });
    // Keeps this thread's event loop turning in 10 ms steps for up to 10 s. The box must open
    // here, so calling join() at once would leave the worker waiting forever.
    for (int waited = 0; !finished && waited < 10000; waited += 10)
        QTest::qWait(10);
    worker.join();

    EXPECT_EQ(answer, box::AnswerYes);
    EXPECT_TRUE(answeredBeforeReturn);
    EXPECT_TRUE(seen.onUserInterfaceThread);
    EXPECT_EQ(seen.caption, "Confirmation");
    EXPECT_EQ(seen.text, "Go on?");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
}

/*
 * Checks how message boxes are described, answered and routed. ScriptedMessageBoxes records each
 * box shown, with its caption, text and style, and returns the answers queued with setNextAnswer
 * in the order they were queued. DescribeMessageBoxStyle turns a style into the buttons and icon
 * it shows, and MessageAnswer turns a button into its answer number. While a LibraryMessageBoxHook
 * object lives, the store's ReportMessage calls reach the service it was given; once the hook is
 * destroyed, they no longer do.
 */
#include "MessageBoxService.h"
#include "ScriptedMessageBoxes.h"

#include "WorkingFolder.h"
#include "store/PackageStore.h"

#include <gtest/gtest.h>

#include <thread>

using B = MessageButton;

TEST(MessageBoxService, CaptionComesFromTheKindAndButtonsAndIconFromTheStyle)
{
    struct Case {
        MessageKind kind;
        unsigned int style;
        const char* caption;
        std::vector<MessageButton> buttons;
        MessageIcon icon;
    };
    // The caption follows the kind alone: 0x3 | IconQuestion under Information still reads
    // "Information". The buttons and icon come from the style alone. In the last case, button and
    // icon values that match no known choice give a single Ok and no icon.
    const Case cases[] = {
        // The blank-password question: an error box that still asks Yes or No.
        {MessageKind::Error, box::YesNo | box::IconHand, "Error", {B::Yes, B::No}, MessageIcon::Error},
        {MessageKind::Error, box::IconHand, "Error", {B::Ok}, MessageIcon::Error},
        {MessageKind::Confirmation, box::YesNo | box::IconExclamation, "Confirmation", {B::Yes, B::No},
         MessageIcon::Warning},
        {MessageKind::Confirmation, box::YesNo | box::IconQuestion, "Confirmation", {B::Yes, B::No},
         MessageIcon::Question},
        {MessageKind::Information, box::Ok | box::IconInformation, "Information", {B::Ok}, MessageIcon::Information},
        {MessageKind::Warning, box::IconExclamation, "Warning", {B::Ok}, MessageIcon::Warning},
        {MessageKind::Information, 0x1, "Information", {B::Ok, B::Cancel}, MessageIcon::None},
        {MessageKind::Information, 0x2, "Information", {B::Abort, B::Retry, B::Ignore}, MessageIcon::None},
        {MessageKind::Information, 0x3 | box::IconQuestion, "Information", {B::Yes, B::No, B::Cancel},
         MessageIcon::Question},
        {MessageKind::Information, 0x5, "Information", {B::Retry, B::Cancel}, MessageIcon::None},
        {MessageKind::Error, 0x0F | 0x70, "Error", {B::Ok}, MessageIcon::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " style " + std::to_string(c.style));
        // A fresh recorder for each case, so shown() holds exactly this case's one box.
        ScriptedMessageBoxes boxes;
        // The queued answer is returned whatever buttons the style asks for, so Yes comes back
        // even for an Ok-only box.
        boxes.setNextAnswer(box::AnswerYes);
        EXPECT_EQ(boxes.show(c.kind, "text", c.style), box::AnswerYes);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].caption, c.caption);
        EXPECT_EQ(boxes.shown()[0].style, c.style);
        const MessageBoxLayout layout = DescribeMessageBoxStyle(c.style);
        EXPECT_EQ(layout.buttons, c.buttons);
        EXPECT_EQ(layout.icon, c.icon);
    }
}

TEST(MessageBoxService, AnswersKeepThePlatformsValues)
{
    // The numbers run 1 to 7, from Ok through No.
    const std::pair<MessageButton, int> answers[] = {{B::Ok, 1},    {B::Cancel, 2}, {B::Abort, 3}, {B::Retry, 4},
                                                     {B::Ignore, 5}, {B::Yes, 6},    {B::No, 7}};
    for (const auto& [button, answer] : answers) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(MessageAnswer(button), answer);
    }
    // The named answer constants must agree with the same mapping.
    EXPECT_EQ(MessageAnswer(B::Ok), box::AnswerOk);
    EXPECT_EQ(MessageAnswer(B::Yes), box::AnswerYes);
    EXPECT_EQ(MessageAnswer(B::No), box::AnswerNo);
}

TEST(MessageBoxService, TheLibrarysLoggedBoxesGoThroughTheServiceWhileTheHookIsInstalled)
{
    testsupport::WorkingFolder folder;
    PackageStore store;
    ScriptedMessageBoxes boxes;
    {
        // The braces limit the hook's life, so the calls after them show what happens once it is
        // gone.
        LibraryMessageBoxHook hook(boxes);
        boxes.setNextAnswer(box::AnswerNo);
        // Answers are used first in, first out: the Yes/No question gets No and the later error
        // box gets Ok.
        boxes.setNextAnswer(box::AnswerOk);
        EXPECT_EQ(store.ReportMessage("Go on?", box::YesNo | box::IconQuestion, true, true), box::AnswerNo);
        // From a worker thread, as the collection reports its failures.
        int answer = 0;
        // The worker is joined before answer is read, so the write from the other thread is
        // complete when it is checked.
        std::thread worker([&] { answer = store.ReportMessage("ERROR FILE NOT FOUND", box::IconHand, true, false); });
        worker.join();
        EXPECT_EQ(answer, box::AnswerOk);
        // With the third flag false, nothing is recorded and -1 comes back, which is why only two
        // boxes are counted below.
        EXPECT_EQ(store.ReportMessage("not shown", box::IconHand, false, false), -1);
    }
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].caption, "Confirmation");
    EXPECT_EQ(boxes.shown()[0].text, "Go on?");
    EXPECT_EQ(boxes.shown()[0].style, box::YesNo | box::IconQuestion);
    EXPECT_EQ(boxes.shown()[1].caption, "Error");
    EXPECT_EQ(boxes.shown()[1].text, "ERROR FILE NOT FOUND");

    // With the hook destroyed, the call returns -1 and the recorder stays at two boxes.
    EXPECT_EQ(store.ReportMessage("after the hook", box::IconHand, true, false), -1);
    EXPECT_EQ(boxes.shown().size(), 2u);
}

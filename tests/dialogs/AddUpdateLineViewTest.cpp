/*
 * Runs the Qt view of the add/update-line dialog through one update of an existing file rule and
 * checks what comes back. The dialog model is filled as for rule 0 with five files, and the view
 * is built over it. A zero-delay timer set before run() types into the format field and clicks OK
 * once the view's loop is running. After run() returns, the model must hold the typed format, the
 * lowered count and the unchanged folder, with no message box shown.
 */
#include "ScriptedMessageBoxes.h"
#include "qt/AddUpdateLineView.h"

#include "WorkingFolder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(AddUpdateLineView, TypingStarDotStarSelectsOneFileAndOKHandsTheRuleBack)
{
    testsupport::WorkingFolder folder;
    PackageStore store;
    ScriptedMessageBoxes boxes;
    AddUpdateLine dialog(store, &boxes);
    dialog.mode = AddUpdateLine::FileRuleMode;
    dialog.adding = 0;
    dialog.ruleIndex = 0;
    dialog.packageName = "Logs";
    dialog.numberOfFiles = "5";
    dialog.folder = "C:\\Logs\\";
    dialog.existingFileRules = {{"5", "0", "C:\\Logs\\", ""}};
    AddUpdateLineView view(dialog, nullptr);
    auto* format = qobject_cast<QLineEdit*>(view.screen().control(AddUpdateLine::FileFormatField));
    auto* number = qobject_cast<QComboBox*>(view.screen().control(AddUpdateLine::NumberOfFilesList));
    auto* ok = qobject_cast<QPushButton*>(view.screen().control(AddUpdateLine::OkButton));
    ASSERT_NE(format, nullptr);
    ASSERT_NE(number, nullptr);
    ASSERT_NE(ok, nullptr);
    // The checks sit in the timer because run() blocks until OK ends it, so they need the shown
    // view and its running loop.
    QTimer::singleShot(0, &view, [&] {
        EXPECT_EQ(view.size(), QSize(480, 200));
        EXPECT_EQ(number->count(), 24);
        EXPECT_EQ(number->currentText(), QStringLiteral("5"));
        // Typing the wildcard format moves the count list from 5 to 1 by itself, before OK is
        // clicked.
        QTest::keyClicks(format, QStringLiteral("*.*"));
        EXPECT_EQ(number->currentText(), QStringLiteral("1"));
        ok->click();
    });
    EXPECT_EQ(view.run(), box::AnswerOk);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Update File"));
    EXPECT_EQ(dialog.fileFormat, "*.*");
    EXPECT_EQ(dialog.numberOfFiles, "1");
    EXPECT_EQ(dialog.folder, "C:\\Logs\\");
    EXPECT_TRUE(boxes.shown().empty());
}

} // namespace

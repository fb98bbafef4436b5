/*
 * Runs the Qt folder picker view over the CFolderDialog logic in a working folder. The view gets a
 * Windows-form initial folder but selects the matching Linux path. Each selectPath call reaches
 * the logic and switches OK on or off, and OK returns AnswerOk with the Windows-form result. The
 * second test checks that the initial folder is scrolled into view once a large folder has been
 * listed in the background.
 */
#include "qt/FolderDialogView.h"

#include "WorkingFolder.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(FolderDialogView, EachSelectionReachesTheLogicAndOKReturnsTheChosenFolder)
{
    testsupport::WorkingFolder folder;
    std::filesystem::create_directory("logs");
    // canonical makes the text match the path the view reports.
    const QString logs = QString::fromStdString((std::filesystem::canonical(folder.path()) / "logs").string());
    std::string windowsLogs;
    ASSERT_TRUE(platform::toWindowsPath(logs.toStdString(), windowsLogs));

    CFolderDialog picker("Select Folder to Zip Files", windowsLogs + "\\", BIF_RETURNONLYFSDIRS | FD_NON_ROOT);
    FolderDialogView view(picker, nullptr);
    auto* ok = qobject_cast<QPushButton*>(view.screen().control(CFolderDialog::OkButton));
    ASSERT_NE(ok, nullptr);
    QTimer::singleShot(0, &view, [&] {
        EXPECT_EQ(view.selectedPath(), logs);
        EXPECT_TRUE(ok->isEnabled());
        // "/" is the root, which FD_NON_ROOT refuses, so OK is disabled.
        view.selectPath(QStringLiteral("/"));
        EXPECT_FALSE(ok->isEnabled());
        view.selectPath(logs);
        EXPECT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(view.run(), box::AnswerOk);
    EXPECT_EQ(picker.selectedFolder(), windowsLogs);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Select Folder to Zip Files"));
    // After a valid selection the status label is expected to be hidden.
    EXPECT_FALSE(view.screen().control(CFolderDialog::StatusText)->isVisibleTo(&view));
}

TEST(FolderDialogView, TheInitialFolderIsInViewOnceItsSiblingsAreListed)
{
    testsupport::WorkingFolder folder;
    // 300 sibling folders, d100 to d399, are more than the viewport shows, so d390 is only visible
    // after scrolling.
    for (int number = 100; number < 400; ++number)
        std::filesystem::create_directory("d" + std::to_string(number));
    const QString wanted = QString::fromStdString((std::filesystem::canonical(folder.path()) / "d390").string());
    std::string windowsWanted;
    ASSERT_TRUE(platform::toWindowsPath(wanted.toStdString(), windowsWanted));

    CFolderDialog picker("Select Folder to Gather Files", windowsWanted, BIF_RETURNONLYFSDIRS | FD_NON_ROOT);
    FolderDialogView view(picker, nullptr);
    bool inView = false;
    QString selected;
    QTimer::singleShot(0, &view, [&] {
        const QTreeView* tree = view.tree();
        // The siblings are listed in the background; wait until they all are.
        for (int waited = 0; waited < 5000 && tree->model()->rowCount(tree->currentIndex().parent()) < 300;
             waited += 20)
            QTest::qWait(20);
        // An extra 100 ms lets pending events after the last rows are handled before geometry is
        // read.
        QTest::qWait(100);
        selected = view.selectedPath();
        // visualRect is in viewport coordinates, so containment means the row is actually on
        // screen.
        inView = tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex()));
        // The dialog ends with the picker's own Cancelled constant.
        view.done(CFolderDialog::Cancelled);
    });
    view.run();
    EXPECT_EQ(selected, wanted);
    EXPECT_TRUE(inView);
}

} // namespace

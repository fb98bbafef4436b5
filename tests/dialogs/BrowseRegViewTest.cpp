/*
 * Runs the Qt tree view over the registry browser logic and checks that the tree mirrors the
 * logic's items, that selection reaches the path field and the result, and how the dialog looks
 * when it opens. Each test writes its own .reg file, then builds BrowseReg and a BrowseRegView on
 * it. The checks run in a zero-delay timer once run() is in its modal loop, and the lambda must
 * end the dialog for run() to return.
 */
#include "qt/BrowseRegView.h"

#include "WorkingFolder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TEST(BrowseRegView, SelectingAKeyShowsItsPathAndItsSubKeys)
{
    testsupport::WorkingFolder folder;
    folder.write("MorvaneRegistry.reg", "Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SYSTEM]\r\n");
    PackageStore store;
    // No message boxes are given, so this flow must not need one. Value mode 0 is key mode.
    BrowseReg browser(store, nullptr, 0);
    BrowseRegView view(browser, nullptr);
    auto* path = qobject_cast<QLineEdit*>(view.screen().control(BrowseReg::PathField));
    auto* ok = qobject_cast<QPushButton*>(view.screen().control(BrowseReg::OkButton));
    ASSERT_NE(path, nullptr);
    ASSERT_NE(ok, nullptr);
    QTimer::singleShot(0, &view, [&] {
        ASSERT_EQ(view.tree()->topLevelItemCount(), 1);
        EXPECT_EQ(view.tree()->topLevelItem(0)->text(0), QStringLiteral("My Computer"));
        EXPECT_EQ(view.tree()->topLevelItem(0)->childCount(), 5);
        // Logic index 3 is HKEY_LOCAL_MACHINE, after My Computer at 0 and the two roots that
        // precede it.
        QTreeWidgetItem* machine = view.treeItem(3);
        ASSERT_NE(machine, nullptr);
        // The test expects this change of the current item alone, with no click, to reach the
        // logic and fill both the path and the subkeys.
        view.tree()->setCurrentItem(machine);
        EXPECT_EQ(path->text(), QStringLiteral("My Computer\\HKEY_LOCAL_MACHINE\\"));
        ASSERT_EQ(machine->childCount(), 2);
        EXPECT_EQ(machine->child(0)->text(0), QStringLiteral("SOFTWARE"));
        // A non-null icon shows that the item's image reached the tree.
        EXPECT_FALSE(machine->child(0)->icon(0).isNull());
        // A real mouse click through QTest, so the button's own signal path is exercised.
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(view.run(), box::AnswerOk);
    EXPECT_EQ(browser.resultPath, "HKEY_LOCAL_MACHINE\\");
    // Walks every image index from ClosedFolder to BinaryValue, so these enum values must be
    // consecutive.
    for (int which = BrowseReg::ClosedFolder; which <= BrowseReg::BinaryValue; ++which)
        EXPECT_FALSE(BrowseRegView::image(which).toImage().isNull()) << which;
}

TEST(BrowseRegView, OpensWithAnEmptyPathNothingSelectedAndACaptionNamingIt)
{
    testsupport::WorkingFolder folder;
    folder.write("MorvaneRegistry.reg", "Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n");
    PackageStore store;
    // Both modes are run because the caption differs between them.
    for (int valueMode : {0, 1}) {
        SCOPED_TRACE(valueMode);
        BrowseReg browser(store, nullptr, valueMode);
        BrowseRegView view(browser, nullptr);
        auto* path = qobject_cast<QLineEdit*>(view.screen().control(BrowseReg::PathField));
        // Each value starts opposite to what is expected, so a lambda that never ran fails.
        QString shownPath = "not read";
        int selected = -1;
        bool current = true;
        bool expanded = true;
        int rootChildren = -1;
        bool treeFocused = false;
        QTimer::singleShot(0, &view, [&] {
            // Activating the window and waiting for it makes focusWidget report the real initial
            // focus.
            view.activateWindow();
            QTest::qWaitForWindowActive(&view);
            shownPath = path->text();
            selected = static_cast<int>(view.tree()->selectedItems().size());
            current = view.tree()->currentItem() != nullptr;
            expanded = view.tree()->topLevelItem(0)->isExpanded();
            rootChildren = 0;
            // Indices 1 to 5 are the five roots under My Computer.
            for (int root = 1; root <= 5; ++root)
                rootChildren += view.treeItem(root)->childCount();
            treeFocused = view.focusWidget() == view.tree();
            view.done(QDialog::Rejected);
        });
        view.run();
        EXPECT_EQ(view.windowTitle(), valueMode ? "Select Registry Value" : "Select Registry Key");
        EXPECT_EQ(shownPath, "");
        EXPECT_EQ(selected, 0);
        EXPECT_FALSE(current);
        EXPECT_FALSE(expanded);
        // Nothing is read before a key is selected, so no key shows that it can open.
        EXPECT_EQ(rootChildren, 0);
        EXPECT_TRUE(treeFocused);
    }
}

} // namespace

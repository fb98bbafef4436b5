/*
 * Checks that RunDialogView opens the matching Qt view for each dialog logic. It also checks that
 * each dialog opens with focus on the right control and gives every focusable control an
 * accessible name. For each case, a zero-delay lambda finds the active modal widget once the
 * view's loop runs, inspects it and ends it, and then RunDialogView returns. The cases share one
 * store and one box list, which is cleared before each case.
 */
#include "AboutDlg.h"
#include "AccessibleTree.h"
#include "AddUpdateLine.h"
#include "Advanced.h"
#include "BrowseReg.h"
#include "FolderDialog.h"
#include "ListPackage.h"
#include "MachineId.h"
#include "NewPackage.h"
#include "ScriptedMessageBoxes.h"
#include "qt/AddUpdateLineView.h"
#include "qt/AdvancedView.h"
#include "qt/BrowseRegView.h"
#include "qt/DialogViews.h"
#include "qt/FolderDialogView.h"
#include "qt/MachineIdView.h"

#include "WorkingFolder.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

TEST(DialogViews, RunEachEditingDialogInItsOwnView)
{
    testsupport::WorkingFolder folder;
    PackageStore store;
    ScriptedMessageBoxes boxes;
    struct Case {
        const char* name;
        // Held through the Dialog base so different logic types fit in one array and can be passed
        // to RunDialogView.
        std::unique_ptr<Dialog> dialog;
        // qobject_cast recognises the view type from the bare QWidget the test gets back.
        std::function<bool(QWidget*)> isItsView;
    };
    Case cases[] = {
        {"Settings", std::make_unique<Advanced>(store, &boxes),
         [](QWidget* w) { return qobject_cast<AdvancedView*>(w) != nullptr; }},
        {"rule", std::make_unique<AddUpdateLine>(store, &boxes),
         [](QWidget* w) { return qobject_cast<AddUpdateLineView*>(w) != nullptr; }},
        {"machine ID", std::make_unique<MachineId>(store, &boxes),
         [](QWidget* w) { return qobject_cast<MachineIdView*>(w) != nullptr; }},
        {"registry browser", std::make_unique<BrowseReg>(store, &boxes),
         [](QWidget* w) { return qobject_cast<BrowseRegView*>(w) != nullptr; }},
        {"folder picker", std::make_unique<CFolderDialog>("Pick", "", 0),
         [](QWidget* w) { return qobject_cast<FolderDialogView*>(w) != nullptr; }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Escape ends each of them as Cancel; the machine ID dialog asks first.
        boxes.clear();
        // Queued after clear() in every case, so each dialog starts with exactly one Yes answer
        // whether or not the previous case used it.
        boxes.setNextAnswer(box::AnswerYes);
        bool seen = false;
        // With no context object, the lambda runs on the first loop turn of whichever dialog
        // RunDialogView opens.
        QTimer::singleShot(0, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            seen = c.isItsView(shown);
            // reject() is what Escape triggers on a QDialog.
            if (auto* view = qobject_cast<QDialog*>(shown))
                view->reject();
        });
        const int result = RunDialogView(*c.dialog, nullptr);
        EXPECT_TRUE(seen);
        // The folder picker reports its own Cancelled constant; every other dialog returns 2.
        EXPECT_EQ(result, c.name == std::string("folder picker") ? CFolderDialog::Cancelled : 2);
    }
}

TEST(DialogViews, EachDialogOpensOnItsFirstEditableControlAndNamesEveryControl)
{
    testsupport::WorkingFolder folder;
    // Gives Settings and the machine ID dialog stored values to load, and gives the package
    // dialogs an empty log file.
    folder.write("Morvane Package/Current_Morvane.ini",
                 "[CONFIGURATION]\r\nFTP Path=ftp.example\r\nLocal Directory=C:\\tmp\\BugReports\\\r\n"
                 "Password Enable=1\r\nComputer Name=1\r\nRegistry Field=NULL\r\nUser Defined=NULL\r\n");
    folder.write("Morvane Package/Current_Package_Logs.ini", "");
    PackageStore store;
    ScriptedMessageBoxes boxes;
    auto registryRule = std::make_unique<AddUpdateLine>(store, &boxes);
    // Each variant opens on a different first control: a registry rule, an update of an existing
    // file rule and a package list in select mode.
    registryRule->mode = AddUpdateLine::RegistryRuleMode;
    auto updatedRule = std::make_unique<AddUpdateLine>(store, &boxes);
    updatedRule->adding = 0;
    updatedRule->folder = "C:\\var\\log\\";
    updatedRule->fileFormat = "*.log";
    auto selection = std::make_unique<ListPackage>(store, &boxes);
    selection->selectMode = 1;
    struct Case {
        const char* name;
        std::unique_ptr<Dialog> dialog;
        // Read-only fields come before it in the dialogs that have them.
        QString focused;
    };
    Case cases[] = {
        {"Settings", std::make_unique<Advanced>(store, &boxes), "ZIP Password"},
        {"file rule", std::move(updatedRule), "File Format"},
        {"registry rule", std::move(registryRule), "Registry Path"},
        {"machine ID", std::make_unique<MachineId>(store, &boxes), "Computer Name"},
        {"registry browser", std::make_unique<BrowseReg>(store, &boxes, 1), "Registry"},
        {"folder picker", std::make_unique<CFolderDialog>("Pick", "C:\\tmp", 0), "Folders"},
        {"New Package", std::make_unique<NewPackage>(store, &boxes), "Package Name"},
        {"Select Packages", std::move(selection), "Packages"},
        {"About", std::make_unique<AboutDlg>(store), "OK"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString focused;
        QStringList unnamed;
        QTimer::singleShot(0, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            ASSERT_NE(shown, nullptr);
            // The focused control is identified by its accessible name.
            focused = accessibleName(shown->focusWidget());
            // For each focusable control with no name, its role is recorded in hex. The joined
            // list must come out empty, so a failure lists the roles.
            for (const AccessibleControl& control : accessibleControls(*shown))
                if (control.focusable && control.name.isEmpty())
                    unnamed << QString::number(control.role, 16);
            qobject_cast<QDialog*>(shown)->done(QDialog::Rejected);
        });
        RunDialogView(*c.dialog, nullptr);
        EXPECT_EQ(focused.toStdString(), c.focused.toStdString());
        EXPECT_EQ(unnamed.join(", ").toStdString(), "");
    }
}

} // namespace

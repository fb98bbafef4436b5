/*
 * Tests the Qt settings view over the Advanced dialog logic, through a ViewedDialog fixture that
 * builds both from an INI text in a working folder. Each test queues its checks with a zero-delay
 * single shot, so they run inside the modal loop that view.run() starts. The lambda must end the
 * dialog by clicking Cancel or OK or by calling done(), or run() never returns. After run()
 * returns, the test checks the fixture's recorded message boxes, the stored file or the saved
 * settings. The tests cover showing a field when its source is chosen, elision of long paths, the
 * registry row layout and the protection group.
 */
#include "ViewedDialog.h"
#include "qt/AdvancedView.h"
#include "qt/PathField.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

using SettingsView = ViewedDialog<Advanced, AdvancedView>;

TEST(AdvancedView, ClickingASourceShowsItsFieldAndCancelEndsUnsaved)
{
    // The sections use CRLF line ends. The same text is compared with the stored file at the end,
    // so a single changed byte would show that Cancel wrote something.
    const std::string settings = "[CONFIGURATION]\r\nFTP Path=ftp.example\r\nLocal Directory=C:\\out\\\r\n"
                                 "Computer Name=1\r\nRegistry Field=NULL\r\nUser Defined=NULL\r\n";
    SettingsView d(settings);
    AdvancedView& view = d.view;
    // Fetched as a plain QWidget because only its visibility is checked.
    QWidget* userDefined = d.control<QWidget>(Advanced::UserDefined);
    auto* userSource = d.control<QRadioButton>(Advanced::UserDefinedSource);
    auto* cancel = d.control<QPushButton>(Advanced::CancelButton);
    ASSERT_NE(userSource, nullptr);
    ASSERT_NE(cancel, nullptr);
    // A zero-delay timer fires only once run() has entered the modal loop, so the widgets are
    // already shown and laid out. Capturing by reference is valid because run() blocks until the
    // lambda has ended the dialog.
    QTimer::singleShot(0, &view, [&] {
        EXPECT_EQ(qobject_cast<QLineEdit*>(view.screen().control(Advanced::FtpServer))->text(),
                  QStringLiteral("ftp.example"));
        // isVisibleTo(&view) asks whether the field would show as part of the view, so it reflects
        // the view's own show and hide choices.
        EXPECT_FALSE(userDefined->isVisibleTo(&view));
        // click() checks the radio button and emits its signals, which reach the logic:
        // sourceUserDefined becomes 1 and modified is set.
        userSource->click();
        EXPECT_TRUE(userDefined->isVisibleTo(&view));
        EXPECT_EQ(d.dialog.sourceUserDefined, 1);
        EXPECT_EQ(d.dialog.modified, 1);
        // Cancel is pressed while modified is 1, yet the empty box list checked below shows that
        // no question was asked.
        cancel->click();
    });
    // The test takes 2 as the Cancel result.
    EXPECT_EQ(view.run(), 2);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Settings"));
    EXPECT_TRUE(d.boxes.shown().empty());
    // Reading the file back unchanged proves that nothing was saved.
    EXPECT_EQ(d.folder.read("Morvane Package/Current_Morvane.ini"), settings);
}

TEST(AdvancedView, ALongLocalFolderShowsBothEndsAndTheRegistryPathSpansItsRow)
{
    // This folder is too long for the field's width, so PathField elides it. The short FTP value
    // stays whole.
    const std::string longFolder =
        "C:\\var\\lib\\morvane\\reports of the whole department\\kept for a year\\BugReports\\";
    SettingsView d("[CONFIGURATION]\r\nFTP Path=ftp.example\r\nLocal Directory=" + longFolder +
                   "\r\nComputer Name=NULL\r\nRegistry Field=HKEY_LOCAL_MACHINE\\SOFTWARE\\Id\r\nUser Defined=NULL\r\n");
    AdvancedView& view = d.view;
    auto* local = d.control<PathField>(Advanced::LocalFolder);
    auto* ftp = d.control<PathField>(Advanced::FtpServer);
    QWidget* registry = d.control<QWidget>(Advanced::RegistryField);
    QWidget* browse = d.control<QWidget>(Advanced::RegistryBrowseButton);
    ASSERT_NE(local, nullptr);
    ASSERT_NE(ftp, nullptr);
    // These start opposite to the expected results, so a lambda that never ran fails the checks.
    bool localElided = false;
    bool ftpElided = true;
    QString tooltip;
    QRect registryArea;
    QRect browseArea;
    QRect groupArea;
    QTimer::singleShot(0, &view, [&] {
        localElided = local->elided();
        ftpElided = ftp->elided();
        // A synthetic ToolTip help event at the field's centre takes the same path Qt uses on
        // hover, so the field shows its tooltip with the full text.
        QHelpEvent help(QEvent::ToolTip, local->rect().center(), local->mapToGlobal(local->rect().center()));
        QApplication::sendEvent(local, &help);
        tooltip = QToolTip::text();
        // Hides the tooltip so it does not stay up after the test.
        QToolTip::hideText();
        registryArea = registry->geometry();
        browseArea = browse->geometry();
        // The contentsRect of the registry field's parent group is the reference for both ends of
        // the row.
        groupArea = registry->parentWidget()->contentsRect();
        // Ending with Rejected makes run() return; its result is not checked here.
        view.done(QDialog::Rejected);
    });
    view.run();
    EXPECT_TRUE(localElided);
    EXPECT_FALSE(ftpElided);
    EXPECT_EQ(tooltip.toStdString(), "C:\\var\\lib\\morvane\\reports of the whole department\\kept for a year\\BugReports\\");
    // From the left of the group up to the browse button, which ends the row.
    EXPECT_LE(registryArea.left(), groupArea.left() + 12);
    // The gap between the field's right edge and the browse button's left edge is at most 12
    // pixels.
    EXPECT_LE(browseArea.left() - registryArea.right(), 12);
    EXPECT_GE(browseArea.right(), groupArea.right() - 12);
}

TEST(AdvancedView, TheProtectionGroupStandsBelowTheOtherControlsAndItsChoicesReachTheSettings)
{
    // FTP Security=TLS is preloaded so the combo box must show the stored value, and the test can
    // check that OK writes it back.
    SettingsView d("[CONFIGURATION]\r\nFTP Path=ftp.example\r\nLocal Directory=C:\\out\\\r\nComputer Name=1\r\n"
                   "Registry Field=NULL\r\nUser Defined=NULL\r\nFTP Security=TLS\r\n");
    AdvancedView& view = d.view;
    auto* method = d.control<QComboBox>(Advanced::PasswordMethod);
    auto* security = d.control<QComboBox>(Advanced::FtpSecurity);
    auto* mask = d.control<QCheckBox>(Advanced::MaskSecrets);
    auto* ok = d.control<QPushButton>(Advanced::OkButton);
    ASSERT_NE(method, nullptr);
    ASSERT_NE(security, nullptr);
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(ok, nullptr);
    // Queues a Yes answer for the next message box the logic shows.
    d.boxes.setNextAnswer(box::AnswerYes);
    QTimer::singleShot(0, &view, [&] {
        // The y position of UserDefinedSource in view coordinates is the reference; each
        // protection control must sit strictly below it.
        const int lowestOther = view.screen().control(Advanced::UserDefinedSource)->mapTo(&view, QPoint()).y();
        for (int id : {Advanced::PasswordMarker, Advanced::PasswordMethod, Advanced::FtpSecurity, Advanced::FtpCaFile,
                       Advanced::MaskSecrets}) {
            QWidget* control = view.screen().control(id);
            // The trace names the control id in any failure from this iteration.
            SCOPED_TRACE(id);
            EXPECT_GT(control->mapTo(&view, QPoint()).y(), lowestOther);
            // Every protection control must carry an accessible name.
            EXPECT_FALSE(control->accessibleName().isEmpty());
        }
        EXPECT_EQ(security->currentText(), QStringLiteral("TLS"));
        method->setCurrentText(QStringLiteral("AES256"));
        // setCurrentText does not emit activated, which Qt sends only on a user's choice. Emitting
        // it by hand is what passes the new method to the logic.
        emit method->activated(method->currentIndex());
        mask->click();
        ok->click();
    });
    // OK ends the dialog with box::AnswerOk.
    EXPECT_EQ(view.run(), box::AnswerOk);
    EXPECT_EQ(d.setting("Password Method"), "AES256");
    EXPECT_EQ(d.setting("Mask Secrets"), "1");
    // The TLS value that was never touched is saved as well.
    EXPECT_EQ(d.setting("FTP Security"), "TLS");
}

} // namespace

// The main window used from the keyboard and through its accessibility interface, as a user or
// a screen reader would, in both of its sizes.
#include "AccessibleTree.h"
#include "ScriptedMessageBoxes.h"
#include "qt/ListCtrlPackageView.h"
#include "qt/MorvaneDlgView.h"

#include "WorkingFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

// Names read in test messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The window started on a store with one package; boxes answer without being shown.
class MainWindowUseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.write("Morvane Package/Morvane.ini", "[CONFIGURATION]\r\nPerform FTP=0\r\n");
        folder.write("Morvane Package/package_Logs.ini", "");
    }

    // Runs the window while the script acts on it, with the window active so that the keyboard
    // reaches it; any dialog that opens meanwhile is noted and closed.
    void run(std::function<void()> script)
    {
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                dialogsOpened.push_back(modal->windowTitle());
                modal->close();
            }
        });
        closer.start(20);
        QTimer::singleShot(0, &view, [this, script] {
            view.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
            script();
            view.close();
        });
        view.exec();
    }

    QPushButton* button(int id) { return qobject_cast<QPushButton*>(view.screen().control(id)); }

    // Options hides the window while it changes its size; shown again, it is made active again
    // as a window manager would (the offscreen platform keeps its window focused throughout and
    // so never tells the application).
    void reactivate() { QApplication::setActiveWindow(&view); }

    // A button's shortcut presses it for a moment before it clicks.
    static void waitForAnimatedClicks() { QTest::qWait(300); }

    void toggleOptions()
    {
        QTest::mouseClick(button(MorvaneDlg::OptionsButton), Qt::LeftButton);
        reactivate();
    }

    // The controls the focus visits from the one it is on, Tab after Tab, until it comes back;
    // a control that keeps the focus over several presses (the sections of a date) counts once.
    QStringList tabWalk()
    {
        QStringList visited;
        QWidget* start = QApplication::focusWidget();
        if (!start)
            return visited;
        visited << accessibleName(start);
        QWidget* last = start;
        for (int press = 0; press < 100; ++press) {
            QTest::keyClick(last, Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (!now || (now == start && last != start))
                break;
            if (now != last)
                visited << accessibleName(now);
            last = now;
        }
        return visited;
    }

    testsupport::WorkingFolder folder;
    PackageStore store;
    ScriptedMessageBoxes boxes;
    MorvaneDlg window{store, &boxes,
                      [](const std::string&, const std::string&, const std::string&, int) { return 100u; }};
    MorvaneDlgView view{window};
    QStringList dialogsOpened;
};

const QStringList CollapsedWalk = {"Date of Problem", "Time of Problem", "Problem Description",
                                   "Collect",         "Options >>",      "Window menu"};

} // namespace

TEST_F(MainWindowUseTest, TabRunsTopToBottomInBothSizes)
{
    QStringList collapsed;
    QStringList expanded;
    QString firstFocus;
    run([&] {
        firstFocus = accessibleName(QApplication::focusWidget());
        collapsed = tabWalk();
        toggleOptions();
        view.screen().control(MorvaneDlg::DatePicker)->setFocus();
        expanded = tabWalk();
    });

    EXPECT_EQ(firstFocus, "Date of Problem");
    EXPECT_EQ(collapsed, CollapsedWalk);
    EXPECT_EQ(expanded,
              (QStringList{"Date of Problem", "Time of Problem", "Problem Description", "Collect", "Options <<",
                           "Select Package", "New Package", "Delete Package", "Restore Packages", "Temporary Package",
                           // The tabs, named by the tab shown, then the list they show.
                           "File List", "File List", "Add", "Delete", "Update", "Restore List",
                           "Select Packages ...", "Settings ...", "Window menu"}));
}

TEST_F(MainWindowUseTest, TabLeavesTheDescriptionAndNoKeyPutsATabIntoIt)
{
    QString text;
    QString focusAfterTab;
    run([&] {
        auto* description = qobject_cast<QPlainTextEdit*>(view.screen().control(MorvaneDlg::DescriptionEdit));
        description->setFocus();
        QTest::keyClicks(description, "disk full");
        QTest::keyClick(description, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClick(description, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(description, Qt::Key_Tab);
        focusAfterTab = accessibleName(QApplication::focusWidget());
        text = description->toPlainText();
    });
    EXPECT_EQ(text, "disk full");
    EXPECT_EQ(focusAfterTab, "Collect");
}

TEST_F(MainWindowUseTest, TheHiddenOptionsPanelIsOutOfReachOfTheKeyboard)
{
    const std::vector<int> panelButtons = {
        MorvaneDlg::NewPackageButton, MorvaneDlg::DeletePackageButton, MorvaneDlg::RestorePackagesButton,
        MorvaneDlg::TemporaryPackageButton, MorvaneDlg::AddButton, MorvaneDlg::DeleteButton,
        MorvaneDlg::UpdateButton, MorvaneDlg::RestoreListButton, MorvaneDlg::SelectPackagesButton,
        MorvaneDlg::SettingsButton};
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    for (int id : panelButtons)
        clicks.push_back(std::make_unique<QSignalSpy>(button(id), &QAbstractButton::clicked));
    QStringList walk;
    int clicksWhileCollapsed = 0;
    std::vector<std::string> boxesWhileCollapsed;
    std::vector<std::string> boxesAfterExpanding;

    run([&] {
        for (char key : std::string("NDPARUS"))
            QTest::keyClick(&view, static_cast<Qt::Key>(key), Qt::AltModifier);
        waitForAnimatedClicks();
        walk = tabWalk();
        for (const auto& spy : clicks)
            clicksWhileCollapsed += static_cast<int>(spy->count());
        boxesWhileCollapsed = boxes.texts();

        // The same shortcut reaches the panel once it shows: Add without a package says so.
        QTest::keyClick(&view, Qt::Key_O, Qt::AltModifier);
        waitForAnimatedClicks();
        reactivate();
        QTest::keyClick(&view, Qt::Key_A, Qt::AltModifier);
        waitForAnimatedClicks();
        boxesAfterExpanding = boxes.texts();
    });

    EXPECT_EQ(clicksWhileCollapsed, 0);
    EXPECT_EQ(boxesWhileCollapsed, std::vector<std::string>{});
    EXPECT_EQ(dialogsOpened, QStringList{});
    EXPECT_EQ(walk, CollapsedWalk);
    EXPECT_EQ(boxesAfterExpanding,
              std::vector<std::string>{"Missing or invalid value in the Package Name field."});
}

TEST_F(MainWindowUseTest, AltShortcutsAreUniqueAmongTheControlsShown)
{
    std::map<QKeySequence, QStringList> shortcuts;
    run([&] {
        toggleOptions();
        for (QAbstractButton* control : view.findChildren<QAbstractButton*>()) {
            const QKeySequence mnemonic = QKeySequence::mnemonic(control->text());
            if (control->isVisible() && !mnemonic.isEmpty())
                shortcuts[mnemonic] << control->text();
        }
    });
    EXPECT_EQ(shortcuts.size(), 8u);
    for (const auto& [key, captions] : shortcuts)
        EXPECT_EQ(captions.size(), 1) << key.toString().toStdString() << ": " << captions.join(", ").toStdString();
}

TEST_F(MainWindowUseTest, TheAccessibleTreeNamesEveryControl)
{
    std::vector<AccessibleControl> controls;
    run([&] {
        toggleOptions();
        controls = accessibleControls(view);
    });

    std::map<QString, QAccessible::Role> named;
    QStringList unnamed;
    for (const AccessibleControl& control : controls) {
        if (!control.name.isEmpty())
            named.emplace(control.name, control.role);
        else if (control.focusable)
            unnamed << QString::number(control.role, 16);
    }
    EXPECT_EQ(unnamed, QStringList{});
    const std::map<QString, QAccessible::Role> wanted = {
        {"Collect", QAccessible::Button},
        {"Options <<", QAccessible::Button},
        {"Problem Description", QAccessible::EditableText},
        {"Date of Problem", QAccessible::SpinBox},
        {"Time of Problem", QAccessible::SpinBox},
    };
    for (const auto& [name, role] : wanted) {
        SCOPED_TRACE(name.toStdString());
        const auto found = named.find(name);
        ASSERT_NE(found, named.end());
        EXPECT_EQ(found->second, role);
    }
}

TEST_F(MainWindowUseTest, NoCaptionIsClippedAndTheDateLabelStandsClearOfItsPicker)
{
    QStringList clipped;
    int labelRight = 0;
    int pickerLeft = 0;
    const auto findClipped = [&] {
        for (QWidget* control : view.findChildren<QWidget*>()) {
            auto* label = qobject_cast<QLabel*>(control);
            auto* button = qobject_cast<QPushButton*>(control);
            if (!control->isVisible() || !(button || (label && !label->wordWrap())))
                continue;
            if (control->sizeHint().width() > control->width())
                clipped << (button ? button->text() : label->text());
        }
        auto* files = qobject_cast<ListCtrlPackageView*>(view.screen().control(MorvaneDlg::FileList));
        for (int column = 1; files->isVisible() && column < files->header()->count(); ++column) {
            const QString heading = files->model()->headerData(column, Qt::Horizontal).toString();
            if (files->header()->fontMetrics().horizontalAdvance(heading) > files->header()->sectionSize(column))
                clipped << heading;
        }
    };
    run([&] {
        findClipped();
        toggleOptions();
        findClipped();
        for (auto* label : view.findChildren<QLabel*>())
            if (label->text() == "Date and Time of Problem:")
                labelRight = label->x() + label->fontMetrics().horizontalAdvance(label->text());
        pickerLeft = view.screen().control(MorvaneDlg::DatePicker)->x();
    });
    EXPECT_EQ(clipped, QStringList{});
    EXPECT_GE(pickerLeft - labelRight, 6);
}

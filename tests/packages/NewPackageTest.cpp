/*
 * Drives the NewPackage dialog on a scripted screen with scripted message boxes, after a current
 * Logs package has been created in a fresh working folder. Typing goes through OnNameChanged,
 * which may warn about a bad character but always leaves the text as typed. OK trims the name,
 * then refuses an empty name, a bad character and an existing package name, in that order. Only an
 * accepted name is stored in resultName and ends the dialog. Neither OK nor Cancel creates a
 * package file.
 */
#include "NewPackage.h"
#include "ScriptedMessageBoxes.h"
#include "ScriptedScreen.h"

#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int CancelAnswer = 2;

class NewPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The empty Logs file is written before the dialog opens and serves as the existing
        // package for the duplicate checks.
        folder.write("Morvane Package/Current_Package_Logs.ini", "");
        dialog.attach(&screen);
        dialog.OnInitDialog();
    }

    // Sets the field and then sends the change notification, as a keystroke in the edit box would.
    void type(const std::string& text)
    {
        screen.setControlText(NewPackage::PackageNameField, text);
        dialog.OnNameChanged();
    }

    testsupport::WorkingFolder folder;
    PackageStore store;
    ScriptedMessageBoxes boxes;
    ScriptedScreen screen;
    NewPackage dialog{store, &boxes};
};

} // namespace

TEST_F(NewPackageTest, OpensCaptionedNewPackageWithAnEmptyName)
{
    EXPECT_EQ(screen.title, "New Package");
    EXPECT_EQ(screen.control(NewPackage::PackageNameField).text, "");
    EXPECT_EQ(NewPackage::NameLimit, 25u);
}

TEST_F(NewPackageTest, TypingACharacterNamesMayNotHoldIsPointedOutAtOnce)
{
    struct Case {
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"Lo", nullptr},
        {"", nullptr},
        {"a:b", "Invalid character ':' in Package Name field."},
        {"a*", "Invalid character '*' in Package Name field."},
        {"a/b>", "Invalid character '>' in Package Name field."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        type(c.typed);
        if (c.message) {
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, c.message);
            EXPECT_EQ(boxes.shown()[0].caption, "Error");
            EXPECT_EQ(boxes.shown()[0].style, box::Ok | box::IconError);
        } else {
            EXPECT_TRUE(boxes.shown().empty());
        }
        // A warned character is not removed: the field still holds exactly what was typed.
        EXPECT_EQ(screen.control(NewPackage::PackageNameField).text, c.typed);
    }
}

TEST_F(NewPackageTest, OkRefusesAnEmptyNameABadCharacterAndAnExistingPackageInThisOrder)
{
    struct Case {
        const char* typed;
        const char* message;
    };
    // Each case hits one rule, in order: an empty name, then a bad character, then a package that
    // already exists. The existing-name check ignores case, so "LOGS" matches the Logs file.
    const Case cases[] = {
        {"", "Missing or invalid value in the Package Name field."},
        {"a:b", "Invalid character ':' in Package Name field."},
        {"Logs", "Package 'Logs' already exists."},
        {"LOGS", "Package 'LOGS' already exists."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        screen.setControlText(NewPackage::PackageNameField, c.typed);
        boxes.clear();
        dialog.OnOK();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, c.message);
        EXPECT_EQ(boxes.shown()[0].caption, "Error");
        EXPECT_FALSE(screen.endResult.has_value());
        // A refused name is never stored, and the dialog stays open.
        EXPECT_EQ(dialog.resultName, "");
    }

    screen.setControlText(NewPackage::PackageNameField, "Logs 2");
    boxes.clear();
    dialog.OnOK();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(screen.endResult, box::AnswerOk);
    EXPECT_EQ(dialog.resultName, "Logs 2");
    // OK only records the name; creating the package file is left to the caller.
    EXPECT_FALSE(folder.exists("Morvane Package/Current_Package_Logs 2.ini"));
}

TEST_F(NewPackageTest, CancelEndsAtOnceWithoutAName)
{
    screen.setControlText(NewPackage::PackageNameField, "Mine");
    dialog.OnCancel();
    EXPECT_EQ(screen.endResult, CancelAnswer);
    EXPECT_EQ(dialog.resultName, "");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(NewPackageTest, ACharacterIsPointedOutOnceWhileItStaysAndAgainWhenTypedAgain)
{
    struct Keystroke {
        const char* text;
        const char* message;
    };
    // A warning appears only when a bad character newly appears. "a:b:" repeats ':' with no second
    // box, while "/" is new. After "ab" drops the ':', typing it again warns once more.
    const Keystroke keystrokes[] = {
        {"a", nullptr},
        {"a:", "Invalid character ':' in Package Name field."},
        {"a:b", nullptr},
        {"a:b:", nullptr},
        {"a:b:/", "Invalid character '/' in Package Name field."},
        {"ab", nullptr},
        {"a:b", "Invalid character ':' in Package Name field."},
        // Pasted together: the one the check names, once.
        {"a:b<>?", "Invalid character '>' in Package Name field."},
        {"a:b<>?c", nullptr},
    };
    for (const Keystroke& keystroke : keystrokes) {
        SCOPED_TRACE(keystroke.text);
        boxes.clear();
        type(keystroke.text);
        EXPECT_EQ(boxes.texts(),
                  keystroke.message ? std::vector<std::string>{keystroke.message} : std::vector<std::string>{});
    }
}

TEST_F(NewPackageTest, OkTakesTheNameWithoutBlanksAtEitherEndBeforeAnyCheck)
{
    struct Case {
        const char* typed;
        const char* message; // nullptr: accepted
        const char* result;
    };
    const Case cases[] = {
        {"   ", "Missing or invalid value in the Package Name field.", ""},
        {" Logs ", "Package 'Logs' already exists.", ""},
        {"\tSpaced  ", nullptr, "Spaced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        screen.setControlText(NewPackage::PackageNameField, c.typed);
        dialog.OnOK();
        EXPECT_EQ(boxes.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(dialog.resultName, c.result);
        EXPECT_EQ(screen.endResult.has_value(), c.message == nullptr);
    }
}

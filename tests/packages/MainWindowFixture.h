// The main window on a scripted screen with scripted message boxes, over a store in a fresh
// working folder, and what the package tests read back from it. The window is attached to the
// screen but not started: each test lays out its store first.
#pragma once

#include "MorvaneDlg.h"
#include "ScriptedMessageBoxes.h"
#include "ScriptedScreen.h"

#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class MainWindowFixture : public ::testing::Test {
protected:
    MainWindowFixture() { window.attach(&screen); }

    // The user chooses a package in the combo.
    void choose(const std::string& name)
    {
        ASSERT_GE(window.packageCombo.SelectString(name), 0) << name;
        window.OnPackageSelected();
    }

    // The package list of the current settings.
    std::string selection() const
    {
        std::string list;
        int count = 0;
        store.ReadSelection(store.CurrentSettingsPath(), list, count);
        return list;
    }

    std::vector<std::string> comboEntries() const
    {
        std::vector<std::string> entries;
        for (int i = 0; i < window.packageCombo.GetCount(); ++i)
            entries.push_back(window.packageCombo.GetLBText(i));
        return entries;
    }

    testsupport::WorkingFolder folder;
    PackageStore store;
    ScriptedMessageBoxes boxes;
    ScriptedScreen screen;
    MorvaneDlg window{store, &boxes,
                      [](const std::string&, const std::string&, const std::string&, int) { return 100u; }};
};

// A settings dialog's logic and its Qt view, as the program opens them: over a fresh working
// folder whose current settings hold the given text, a store and scripted message boxes.
#pragma once

#include "ScriptedMessageBoxes.h"

#include "WorkingFolder.h"
#include "store/PackageStore.h"

#include <QWidget>

#include <string>

template <typename Dialog, typename View>
struct ViewedDialog {
    // An empty text leaves the store without current settings.
    explicit ViewedDialog(const std::string& settings = {})
        : settingsWritten(settings.empty() || (folder.write("Morvane Package/Current_Morvane.ini", settings), true))
    {
    }

    // The view's control of that ID as the widget it is; nullptr when it is another kind.
    template <typename Widget>
    Widget* control(int id)
    {
        return qobject_cast<Widget*>(view.screen().control(id));
    }

    std::string setting(const char* key) const
    {
        std::string value;
        store.ReadSetting(store.CurrentSettingsPath(), key, value);
        return value;
    }

    testsupport::WorkingFolder folder;
    bool settingsWritten;
    PackageStore store;
    ScriptedMessageBoxes boxes;
    Dialog dialog{store, &boxes};
    View view{dialog, nullptr};
};

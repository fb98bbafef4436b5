// The protections of the packed archive: the password marker the operator can leave out.
#include "engine/CollectionEngine.h"

#include "PackagingRun.h"

#include <gtest/gtest.h>

#include <string>

using namespace packagingtest;
using ziptest::quoted;

namespace {

using Protection = PackagingRun;

TEST_F(Protection, PasswordMarkerZeroLeavesTheMarkerOutAndSaysSoInTheLog)
{
    struct Case {
        const char* marker; // nullptr: the key is absent
        bool markerEntry;
    };
    const std::vector<Case> cases = {{nullptr, true}, {"1", true}, {"0", false}, {"no", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Password Marker ") + (c.marker ? c.marker : "(absent)"));
        testsupport::WorkingFolder caseFolder;
        CollectionEngine caseEngine;
        std::string caseMessage;
        enginetest::Settings settings = settingsWithPassword("1", "P4ss");
        if (c.marker)
            settings.emplace_back("Password Marker", c.marker);
        prepare(settings, caseFolder);

        EXPECT_EQ(caseEngine.run("It broke.", caseMessage, 0, ProblemTime), 0);

        std::string listing;
        ASSERT_EQ(ziptest::run("zipinfo -1 " + quoted(Archive), listing), 0) << listing;
        EXPECT_EQ(listing.find(" -PASSWORD=P4ss") != std::string::npos, c.markerEntry) << listing;
        EXPECT_NE(listing.find("Core/Logs/app.log"), std::string::npos) << listing;
        std::string output;
        EXPECT_EQ(ziptest::run("unzip -t -P P4ss " + quoted(Archive), output), 0) << output;
        EXPECT_EQ(logHasLine(caseFolder.read("MorvaneLog.txt"),
                             "No password marker in '" + WorkFolderPath
                                 + "' (\"Password Marker\" is \"0\"): the password must reach the recipient "
                                   "another way",
                             true),
                  !c.markerEntry);
    }
}

} // namespace

// The program Morvane on Windows: "Morvane silent" only, as on Linux (exit statuses in
// Morvane/main.cpp). The window's toolkit is not part of this build, so a start that would open
// the window says so on standard error and ends with status 1.
#include "StartRoutine.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* NoWindowText =
    "This build of Morvane has no window: start it as \"Morvane silent\" to collect without one.\n";

class SilentOnlyWindowSystem : public ProgramWindowSystem {
public:
    bool Start() override
    {
        std::fputs(NoWindowText, stderr);
        return false;
    }

    // Reached only after Start() succeeded, which it never does.
    MessageBoxService& messageBoxes() override { std::abort(); }
    int RunMainWindow(MorvaneDlg&) override { std::abort(); }
};

} // namespace

int main(int argc, char** argv)
{
    MorvaneProgram program(std::vector<std::string>(argv + 1, argv + argc), std::make_unique<SilentOnlyWindowSystem>());
    return program.InitInstance();
}

// The program Morvane: the desktop window, or with the single word "silent" one collection
// without any window.
//
// Exit status (ExitStatus in StartRoutine.h):
//   0  the run completed: the archive was written whole, no file was skipped, and it was sent
//      when a server is named (no server named is still 0); the window was closed normally
//   1  unknown argument ([1105]), or no argument and no display
//   2  refused: another copy of the program runs
//   3  no settings ("Missing or invalid File config.")
//   4  no machine ID
//   5  no packages
//   6  files skipped: some file a rule selected could not be copied (archive written, transfer
//      as wanted)
//   7  archive not written whole (nothing was sent)
//   8  transfer failed
//   9  interrupted by SIGINT, SIGTERM or SIGHUP (the working folder is kept)
// When several apply, the most serious wins: 9, then 7, then 8, then 6. A silent run ends with
// one line on standard error naming the archive, the FTP outcome and the number of files skipped.
#include "StartRoutine.h"

#include "qt/WindowSystem.h"

namespace {

// The Qt window system behind the start routine, started only when an outcome shows something.
class QtProgramWindowSystem : public ProgramWindowSystem {
public:
    QtProgramWindowSystem(int& argc, char** argv) : m_argc(argc), m_argv(argv) {}

    bool Start() override
    {
        m_system = WindowSystem::Start(m_argc, m_argv);
        return m_system != nullptr;
    }

    MessageBoxService& messageBoxes() override { return m_system->messageBoxes(); }

    int RunMainWindow(MorvaneDlg& window) override { return m_system->RunMainWindow(window); }

private:
    int& m_argc;
    char** m_argv;
    std::unique_ptr<WindowSystem> m_system;
};

} // namespace

int main(int argc, char** argv)
{
    MorvaneProgram program(std::vector<std::string>(argv + 1, argv + argc),
                           std::make_unique<QtProgramWindowSystem>(argc, argv));
    return program.InitInstance();
}

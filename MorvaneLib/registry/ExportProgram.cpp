#include "registry/ExportProgram.h"

#include "platform/Process.h"

#include <mutex>

namespace registry {
namespace {

std::mutex pathMutex;
std::string chosenPath;

} // namespace

std::string exportProgramPath()
{
    {
        std::lock_guard lock(pathMutex);
        if (!chosenPath.empty())
            return chosenPath;
    }
    if (std::string editor = platform::systemRegistryEditor(); !editor.empty())
        return editor;
    return platform::findCompanionProgram(std::string(exportProgramName),
                                          {MORVANE_EXPORT_FOLDER_FROM_LIBDIR, MORVANE_EXPORT_FOLDER_FROM_BINDIR});
}

void setExportProgramPath(std::string path)
{
    std::lock_guard lock(pathMutex);
    chosenPath = std::move(path);
}

} // namespace registry

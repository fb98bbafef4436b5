/*
 * Prefers the system's registry editor when the platform reports one. Otherwise it searches the
 * two configured folders for the companion export program.
 */
#include "registry/ExportProgram.h"

#include "platform/Process.h"

namespace registry {

std::string exportProgramPath()
{
    if (std::string editor = platform::systemRegistryEditor(); !editor.empty())
        return editor;
    return platform::findCompanionProgram(std::string(exportProgramName),
                                          {MORVANE_EXPORT_FOLDER_FROM_LIBDIR, MORVANE_EXPORT_FOLDER_FROM_BINDIR});
}

} // namespace registry

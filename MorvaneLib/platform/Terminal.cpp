#include "platform/Terminal.h"

#include <unistd.h>

namespace platform {

bool isTerminal(std::FILE* stream)
{
    const int descriptor = stream ? ::fileno(stream) : -1;
    return descriptor >= 0 && ::isatty(descriptor) == 1;
}

} // namespace platform

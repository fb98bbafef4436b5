// The write faults of BinaryFile.h as the file back-ends read them.
#pragma once

#include "platform/BinaryFile.h"

namespace platform {

// The faults installed now; empty functions when none are.
WriteFaults currentWriteFaults();

} // namespace platform

// mkdtemp, which the shared test helpers use and the Windows C runtime lacks: replaces the
// trailing "XXXXXX" of the template with a fresh name and creates that folder.
#pragma once

extern "C" char* mkdtemp(char* nameTemplate);

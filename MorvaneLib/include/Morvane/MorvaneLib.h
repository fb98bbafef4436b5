// The library's interface for C++ programs: start a collection and follow it through the
// progress messages posted to the window titled "Morvane", or through the status file.
//
// Strings are copied by the library; nothing is written back into the caller's strings but the
// outputs named below. No exception leaves these functions. Every path the library reads or
// writes, and every relative path it reports, is relative to the working directory of the
// calling process: the store ".\Morvane Package\" with the status file "morvaneStatus.ini", the
// log ".\MorvaneLog.txt", and the output folder when its setting is relative. A process that
// ends while runs go on waits for them when the library is unloaded (at exit). Programs that
// load the library with dlopen use the plain names of MorvaneLibC.h instead.
#pragma once

#include <cstdint>
#include <string>

namespace morvane {

// The library exports these functions and nothing else.
#pragma GCC visibility push(default)

// Returns 100 and does nothing else.
uint32_t funcLib();

// Starts a collection for the problem description and the problem time (YYYY_MM_DD_HH_mm).
// With unattended 0 the run goes on in the background and the call returns at once; with any
// other value the run takes every current package, always attempts the FTP transfer, and the
// call returns after its last report. Returns 100 in every case: the outcome comes as progress
// messages.
uint32_t funcMorvaneLib(const std::string& description, const std::string& message,
                        const std::string& problemTime, int unattended);

// Starts an unattended collection for another program, which follows it through the status
// file. Blocks about 2 s, so that readers find the new WORKING entry before the run starts.
// Returns the run ID, the decimal value of the time of day HHmmSS of the call (08:35:13 gives
// 83513); 0, starting nothing, when the working folder of the same machine ID and minute exists
// or no run could be started.
uint32_t runFileCollection(std::string description);

// The state of a run started by runFileCollection: 0 working, 1 complete, 2 failed (the
// description says why: a start check, or the ZIP ERROR text of an archive not written whole),
// 3 no such run. description receives the run's latest report (at most 254 bytes; empty for 3).
int getFileCollectionStatus(uint32_t runId, std::string& description);

// The outcome of a run started by runFileCollection, as far as it has come: archivePath the
// full path of the archive written whole (empty when none, or not yet); ftpOutcome "SENT" (the
// server confirmed the whole archive), "FAILED" (tried and failed), "NOT WANTED" (an attended
// run without "Perform FTP"), "NO SERVER" (wanted, but no target is set) or "NOT SENT" (not
// tried, or not yet); skipped the files that could not be copied. Returns 1 when an entry holds
// the run ID, and 0, leaving the outputs alone, when none does.
int getFileCollectionOutcome(uint32_t runId, std::string& archivePath, std::string& ftpOutcome,
                             uint32_t& skipped);

// The size of what a file rule would gather: always 0.0.
double GetSizeMorvaneLib(const std::string& rule);

#pragma GCC visibility pop

} // namespace morvane

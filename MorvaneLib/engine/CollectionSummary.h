// The collection summary: "Collection Summary.txt" at the top of the working folder, written
// just before packing, so that every archive (and a working folder that is kept) says what was
// gathered and on which machine.
//
// Plain text with CR LF line ends and fixed English labels, in four groups: the run (machine ID,
// problem time, start and end of gathering, settings, never the password), the machine (host,
// OS, kernel, uptime, memory, space, processes), each package with each of its rules in order,
// and where the log names the entries left out of the archive; with "Mask Secrets" "1" a group
// before the last counts the masked items of each file, never saying what they were. The
// "gathered nothing" log lines come from the same outcomes, so the summary and the log tell the
// same facts. The engine writes the summary (CollectionEngine::writeCollectionSummary); this
// header holds the texts it shares with the log.
#pragma once

#include "engine/CollectionRecord.h"

#include <string>

class PackageStore;

inline constexpr char CollectionSummaryName[] = "Collection Summary.txt";

// A file rule ("Filenum,Recursive,Directory,FileFormat") as the log line shows it:
// "C:\var\log\*.log (10 File(s)  ,Recursive)".
std::string fileRuleText(const PackageStore& store, const std::string& rule);

// Why a file rule gathered nothing, or fewer files than its number asked for (which a recursive
// rule asks of each folder), starting "gathered nothing: ..." or "gathered 2 of the 5 files asked
// for: ..."; empty when neither.
std::string fileRuleShortfall(const FileRuleOutcome& outcome);

// Why a registry rule exported nothing, starting "gathered nothing: ..."; empty when the export
// was started for a key that exists, the export program did not fail and, once looked for, its
// file was written.
std::string registryRuleShortfall(const RegistryRuleOutcome& outcome);

// The marked line "File rule '<folder><format>' <shortfall>" when there is a shortfall.
void logFileRuleOutcome(const PackageStore& store, const FileRuleOutcome& outcome);
// The marked line "Registry rule '<key>' <shortfall>" when there is a shortfall.
void logRegistryRuleOutcome(const PackageStore& store, const RegistryRuleOutcome& outcome);


// The status file: ".\Morvane Package\morvaneStatus.ini", section "Statusmorvane", one entry
// per recent run started through runFileCollection, read by getFileCollectionStatus.
//
// Entry n (from 0) is the keys "n)ID" (the run's status ID, six digits HHmmSS), "n)STATUS"
// ("WORKING", "COMPLETE" or "FAIL") and "n)DESCRIPTION" (the latest report's text), followed by
// the run's outcome so far: "n)ARCHIVE" (full path of the archive written whole, empty when
// none), "n)FTP" ("SENT", "FAILED", "NOT WANTED", "NO SERVER", "NOT SENT") and "n)SKIPPED" (files
// that could not be copied). Up to 11 entries are kept: a new run takes the first free slot, or
// replaces the entry with the smallest ID. Lookups read the file once. Every write of an entry
// replaces the whole file at once with all its keys, so a reader in another process sees an
// entry either whole or not at all. When no space is left for that, the file is rewritten in the
// space it holds (logged), so that the last status of a run is never lost; other failed writes
// are ignored.
#pragma once

#include "engine/Library.h"

#include <cstdint>
#include <functional>
#include <string>

struct LibraryMessage;

inline constexpr char StatusFilePath[] = ".\\Morvane Package\\morvaneStatus.ini";
inline constexpr char StatusSection[] = "Statusmorvane";

// One entry of the status file.
struct StatusRecord {
    std::string ID;
    std::string STATUS;
    std::string DESCRIPTION;

    bool operator==(const StatusRecord&) const = default;
};

// The outcome keys of an entry.
struct StatusOutcome {
    std::string ARCHIVE;
    std::string FTP = "NOT SENT";
    std::string SKIPPED = "0";

    bool operator==(const StatusOutcome&) const = default;
};

// Codes of findEntry (and getFileCollectionStatus).
enum StatusCode : int { StatusWorking = 0, StatusComplete = 1, StatusFailed = 2, StatusMissing = 3 };

// Writes a WORKING entry with an empty description for the status ID, then pauses 2000 ms so
// that readers see it before the run starts. False, without the pause, when nothing could be
// written (no store folder).
bool addWorkingEntry(const std::string& statusId);

// addWorkingEntry for a new run of runFileCollection, under an ID of its own: while an entry of
// the file holds the ID, or a run of this process that has not ended (heldByALiveRun), the ID
// moves on by one second. statusId receives the ID written.
bool addRunEntry(std::string& statusId, const std::function<bool(const std::string&)>& heldByALiveRun);

// Writes a progress report, and the run's outcome so far, into the entry of the run with that
// status ID, and returns the slot written. A run without a status ID has no entry: nothing is
// written, and the result is -1.
int updateEntry(const std::string& statusId, const morvane::CollectionOutcome& outcome, const LibraryMessage& record);

// The code of the entry whose ID has the decimal value runId, and its description; StatusMissing
// and an empty description when no entry holds that ID.
int findEntry(std::uint32_t runId, std::string& description);

// The outcome keys of the entry whose ID has the decimal value runId; false, leaving outcome
// alone, when no entry holds that ID.
bool findOutcome(std::uint32_t runId, StatusOutcome& outcome);

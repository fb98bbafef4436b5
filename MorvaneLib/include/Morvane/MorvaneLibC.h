/* The library's interface under plain C names, for programs that load it with dlopen.
 *
 * The functions behave as those of MorvaneLib.h; a null text counts as the empty text, and a
 * null output receives nothing. Every path is relative to the working directory of the calling
 * process (the store ".\Morvane Package\" with the status file, the log ".\MorvaneLog.txt").
 * runFileCollection blocks about 2 s. A process that ends while runs go on waits for them when
 * the library is unloaded (at exit). Each function has a pointer type for dlsym below it. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library exports these functions and nothing else. */
#pragma GCC visibility push(default)

/* Returns 100. */
uint32_t funcLib(void);
typedef uint32_t (*funcLibPointer)(void);

/* Starts a collection. unattended 0: returns at once; otherwise returns when the run has ended.
 * Returns 100 in every case. */
uint32_t funcMorvaneLib(const char* description, const char* message, const char* problemTime,
                        int unattended);
typedef uint32_t (*funcMorvaneLibPointer)(const char* description, const char* message,
                                          const char* problemTime, int unattended);

/* Starts an unattended run followed through the status file. Returns its run ID (the time of
 * day HHmmSS of the call as a number); 0 when the working folder of the same machine ID and
 * minute exists or no run could be started. */
uint32_t runFileCollection(const char* description);
typedef uint32_t (*runFileCollectionPointer)(const char* description);

/* The state of a run: 0 working, 1 complete, 2 failed, 3 no such run. text must hold 255 bytes:
 * it receives the run's latest report, at most 254 bytes, and its NUL (the empty text for 3). */
int getFileCollectionStatus(uint32_t runId, char* text);
typedef int (*getFileCollectionStatusPointer)(uint32_t runId, char* text);

/* The outcome of a run as far as it has come. archivePath (archivePathRoom bytes; 4096 always
 * suffice) receives the full path of the archive written whole, or the empty text when there is
 * none yet; ftpOutcome (ftpOutcomeRoom bytes; 16 always suffice) receives "SENT", "FAILED",
 * "NOT WANTED", "NO SERVER" or "NOT SENT"; *skipped the number of files that could not be
 * copied. A text longer than its room allows is not cut: its buffer receives the empty text.
 * Returns 1 when an entry holds the run ID; 0 when none does, and the outputs are left alone. */
int getFileCollectionOutcome(uint32_t runId, char* archivePath, uint32_t archivePathRoom, char* ftpOutcome,
                             uint32_t ftpOutcomeRoom, uint32_t* skipped);
typedef int (*getFileCollectionOutcomePointer)(uint32_t runId, char* archivePath, uint32_t archivePathRoom,
                                               char* ftpOutcome, uint32_t ftpOutcomeRoom, uint32_t* skipped);

/* Returns 0.0. */
double GetSizeMorvaneLib(const char* rule);
typedef double (*GetSizeMorvaneLibPointer)(const char* rule);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif

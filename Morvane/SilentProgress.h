// The progress of a silent run on standard error, while standard output stays for "Done".
//
// On a terminal one line is rewritten in place (the step, package k of n, files and bytes
// copied, then the share of the bytes packed), at most ten times a second and always when the
// step changes; anywhere else one line is written for each step, each package and the start of
// packing, so a log collecting standard error stays short. The object listens to the library's
// runs from its construction to its destruction, which ends an updating line.
#pragma once

#include "engine/CollectionRecord.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

class SilentProgress {
public:
    // Writes to the stream; updates in place when the stream is a terminal.
    explicit SilentProgress(std::FILE* stream);
    SilentProgress(std::FILE* stream, bool terminal);
    ~SilentProgress();
    SilentProgress(const SilentProgress&) = delete;
    SilentProgress& operator=(const SilentProgress&) = delete;

    // The text of one progress line.
    static std::string lineOf(const RunProgress& progress);

    void update(const RunProgress& progress);

private:
    void write(const std::string& text);

    std::FILE* m_stream;
    const bool m_terminal;
    std::mutex m_mutex;
    std::string m_lastKey;
    std::string m_shown;
    std::chrono::steady_clock::time_point m_lastShown{};
    RunProgressListener m_previous;
};

#include "SilentProgress.h"

#include "platform/Terminal.h"
#include "text/PlainText.h"

#include <string>

namespace {

constexpr auto TerminalInterval = std::chrono::milliseconds(100);

std::string bytesText(std::uint64_t bytes)
{
    const std::string scaled = plaintext::binaryUnitText(bytes);
    return scaled.empty() ? std::to_string(bytes) + " B" : scaled;
}

// The line cut to one column less than the terminal (so the cursor never wraps), never inside
// a UTF-8 character; whole when the width is unknown.
std::string fittedTo(std::string line, int columns)
{
    if (columns <= 1 || line.size() < static_cast<std::size_t>(columns))
        return line;
    line.resize(plaintext::utf8CutLength(line, static_cast<std::size_t>(columns - 1)));
    return line;
}

// What makes a new line when the stream is not a terminal: the step, the package, packing.
std::string stepKey(const RunProgress& progress)
{
    return progress.step + '\n' + std::to_string(progress.package) + '\n' + (progress.packing ? "p" : "");
}

} // namespace

SilentProgress::SilentProgress(std::FILE* stream) : SilentProgress(stream, platform::isTerminal(stream)) {}

SilentProgress::SilentProgress(std::FILE* stream, bool terminal) : m_stream(stream), m_terminal(terminal)
{
    m_previous = setRunProgressListener([this](const RunProgress& progress) { update(progress); });
}

SilentProgress::~SilentProgress()
{
    setRunProgressListener(std::move(m_previous));
    std::lock_guard lock(m_mutex);
    if (m_terminal && !m_shown.empty())
        write("\n");
}

std::string SilentProgress::lineOf(const RunProgress& progress)
{
    std::string line = progress.step;
    if (progress.packages > 0 && !progress.packing)
        line += " package " + std::to_string(progress.package) + " of " + std::to_string(progress.packages) + " ("
                + progress.packageName + ")";
    line += ", " + std::to_string(progress.filesCopied) + " files, " + bytesText(progress.bytesCopied) + " copied";
    if (progress.packing) {
        const std::uint64_t percent =
            progress.bytesToPack == 0 ? 100 : progress.bytesPacked * 100 / progress.bytesToPack;
        line += ", packed " + std::to_string(percent) + "% of " + bytesText(progress.bytesToPack);
    }
    return line;
}

void SilentProgress::update(const RunProgress& progress)
{
    std::lock_guard lock(m_mutex);
    const std::string key = stepKey(progress);
    const bool newStep = key != m_lastKey;
    m_lastKey = key;
    if (!m_terminal) {
        if (newStep)
            write(lineOf(progress) + "\n");
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const bool packedAll = progress.packing && progress.bytesPacked == progress.bytesToPack;
    if (!newStep && !packedAll && now - m_lastShown < TerminalInterval)
        return;
    m_lastShown = now;
    const std::string line = lineOf(progress);
    if (line == m_shown)
        return;
    m_shown = line;
    // Back to the start of the line, the new text, and the rest of the old one erased. A line
    // wider than the terminal would wrap, and the next one would start on the wrapped part.
    write("\r" + fittedTo(line, platform::terminalColumns(m_stream)) + "\x1b[K");
}

void SilentProgress::write(const std::string& text)
{
    std::fputs(text.c_str(), m_stream);
    std::fflush(m_stream);
}

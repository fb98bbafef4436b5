/*
 * Keeps one run's record of packages and rule outcomes along with its live progress, and passes
 * each progress change to a single listener installed for the whole process. A run calls begin
 * first. While gathering it calls setStep, beginPackage and the rule and copy notes, then
 * endGathering, then beginPacking and notePacked while packing. The record only stores and counts.
 * The installed listener is the only state here behind a mutex.
 */
#include "engine/CollectionRecord.h"

#include <algorithm>
#include <mutex>

namespace {

// Guards only installedListener; the record's own fields are not locked.
std::mutex listenerMutex;
RunProgressListener installedListener;

} // namespace

const char* skipReasonText(SkipReason reason)
{
    switch (reason) {
    case SkipReason::Unreadable:
        return "unreadable";
    case SkipReason::Vanished:
        return "vanished";
    case SkipReason::SpecialFile:
        return "special file";
    case SkipReason::NameNotAllowed:
        return "name not allowed";
    case SkipReason::CollisionRenamed:
        return "collision renamed";
    case SkipReason::UnsafeLink:
        return "unsafe link";
    case SkipReason::NotWritten:
        return "could not be written";
    }
    // Each enumerator has its own text; any value outside the enum falls through to "unknown".
    return "unknown";
}

RunProgressListener setRunProgressListener(RunProgressListener listener)
{
    std::lock_guard lock(listenerMutex);
    // Swapping leaves the previous listener in the parameter, which is then returned, so a caller
    // can put it back later.
    std::swap(installedListener, listener);
    return listener;
}

void CollectionRecord::begin()
{
    m_started = platform::localTime();
    // Gathering end equals the start until endGathering sets it.
    m_gatheringEnded = m_started;
    m_progress = RunProgress();
    m_packages.clear();
    m_masking = false;
    m_maskedFiles.clear();
}

void CollectionRecord::setStep(const std::string& step)
{
    // Progress is announced only when the step text changes; setting the same step twice is
    // silent.
    const bool changed = step != m_progress.step;
    m_progress.step = step;
    if (changed)
        announce();
}

void CollectionRecord::beginPackage(const std::string& name, int number, int count)
{
    m_packages.push_back(PackageOutcome{name, {}, {}});
    m_progress.package = number;
    m_progress.packages = count;
    m_progress.packageName = name;
    announce();
}

void CollectionRecord::endGathering()
{
    m_gatheringEnded = platform::localTime();
    m_progress.package = 0;
    m_progress.packages = 0;
    m_progress.packageName.clear();
}

PackageOutcome& CollectionRecord::packageNamed(const std::string& name)
{
    // Only the last package is matched, so a name begun again after another package gets a second
    // entry instead of rejoining the first.
    if (m_packages.empty() || m_packages.back().name != name)
        m_packages.push_back(PackageOutcome{name, {}, {}});
    return m_packages.back();
}

FileRuleOutcome& CollectionRecord::beginFileRule(const std::string& package)
{
    // The reference points into the package's vector; beginning another file rule in the same
    // package may reallocate it, so the reference must not be kept past that.
    return packageNamed(package).fileRules.emplace_back();
}

RegistryRuleOutcome& CollectionRecord::beginRegistryRule(const std::string& package)
{
    return packageNamed(package).registryRules.emplace_back();
}

void CollectionRecord::noteCopied(FileRuleOutcome& outcome, std::time_t modified, std::uint64_t size)
{
    // The first copy seeds both bounds; otherwise the zero they start at would stay the minimum.
    if (outcome.filesCopied == 0) {
        outcome.firstCopied = modified;
        outcome.lastCopied = modified;
    } else {
        outcome.firstCopied = std::min(outcome.firstCopied, modified);
        outcome.lastCopied = std::max(outcome.lastCopied, modified);
    }
    ++outcome.filesCopied;
    outcome.bytesCopied += size;
    ++m_progress.filesCopied;
    m_progress.bytesCopied += size;
    announce();
}

void CollectionRecord::noteSkipped(FileRuleOutcome& outcome, const std::string& path, SkipReason reason)
{
    // Skips are listed but not announced, and progress counts only copied files.
    outcome.skipped.push_back(SkippedFile{path, reason});
}

void CollectionRecord::beginPacking(std::uint64_t bytesToPack)
{
    m_progress.packing = true;
    m_progress.bytesToPack = bytesToPack;
    m_progress.bytesPacked = 0;
    announce();
}

void CollectionRecord::notePacked(std::uint64_t bytes)
{
    // Clamped so progress never shows more packed than expected, e.g. 90 + 20 against 100 gives
    // 100.
    m_progress.bytesPacked = std::min(m_progress.bytesPacked + bytes, m_progress.bytesToPack);
    announce();
}

void CollectionRecord::announce() const
{
    // The listener is copied under the lock and called after it is released, so a listener that
    // installs another does not deadlock on the non-recursive mutex.
    RunProgressListener listener;
    {
        std::lock_guard lock(listenerMutex);
        listener = installedListener;
    }
    if (listener)
        listener(m_progress);
}

#include "zip/DeflatePipeline.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int CompressionLevel = 8;
constexpr int MemoryLevel = 8;
constexpr std::size_t DictionarySize = 32 * 1024;
// Jobs in use at once, for each worker: enough that no worker waits for the reader while the
// writer catches up.
constexpr std::size_t JobsPerWorker = 4;
// A job takes further small sources while its input is below this.
constexpr std::size_t BatchInput = DeflateChunkSize;
// An idle reader is woken when this many sources wait to be read, or when the writer waits for
// one of them, rather than for every source announced.
constexpr std::size_t ReaderWakeQueue = 16;

} // namespace

// Bytes kept from one use of a job to the next; growing keeps what is held.
struct DeflatePipeline::Buffer {
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;

    void reserve(std::size_t wanted)
    {
        if (wanted <= capacity)
            return;
        const std::size_t grown = std::max(wanted, capacity + capacity / 2);
        auto bytes = std::make_unique_for_overwrite<unsigned char[]>(grown);
        if (size > 0)
            std::memcpy(bytes.get(), data.get(), size);
        data = std::move(bytes);
        capacity = grown;
    }
};

// One chunk of a source within a job's input and, once compressed, its output.
struct DeflatePipeline::Segment {
    std::size_t inputOffset = 0;
    std::size_t inputSize = 0;
    std::size_t outputOffset = 0;
    std::size_t outputSize = 0;
    std::uint32_t crc = 0;
    bool last = false;
    bool failed = false;
};

struct DeflatePipeline::Job {
    enum class Stage { Open, Queued, Compressing, Done } stage = Stage::Open;
    Buffer input;
    Buffer output;
    std::vector<unsigned char> dictionary; // primes the first segment: the input before it
    std::vector<Segment> segments;
    std::size_t untaken = 0;               // segments the writer has not taken and let go of
};

struct DeflatePipeline::Source {
    std::string name;
    std::string sourceText;
    std::string linuxPath;
    enum class State { Waiting, Open, NotOpened } state = State::Waiting;
    platform::FileFacts facts;
    struct Pending {
        Job* job;
        std::size_t segment;
    };
    std::deque<Pending> pending; // read and not yet taken, in order
    Job* held = nullptr;         // the job of the piece the writer holds
    bool readFailed = false;
    bool ended = false;          // the reader is done with the source
    bool dropped = false;
};

namespace {

// Reads the source's next chunk into the buffer after what it holds: until the chunk has
// DeflateChunkSize bytes or the source ends. expected is what the measured size says is still to
// come: room for one byte more sees the end in the same pass, and small sources take no more
// memory than they need.
template <typename Buffer>
bool fill(platform::BinaryFile& file, Buffer& buffer, std::uint64_t expected, bool& atEnd)
{
    const std::size_t from = buffer.size;
    std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(DeflateChunkSize, expected + 1));
    buffer.reserve(from + room);
    for (;;) {
        if (buffer.size == from + room) {
            if (room == DeflateChunkSize)
                return true;
            room = DeflateChunkSize;
            buffer.reserve(from + room);
        }
        std::size_t count = 0;
        if (!file.read(buffer.data.get() + buffer.size, from + room - buffer.size, count))
            return false;
        if (count == 0) {
            atEnd = true;
            return true;
        }
        buffer.size += count;
    }
}

// One chunk into raw deflate data, appended to the output, that joins the previous chunk's: the
// dictionary gives the matches a single stream would have found, and the sync flush ends on a
// byte boundary.
template <typename Buffer>
bool compress(z_stream& stream, const unsigned char* input, std::size_t size, const std::vector<unsigned char>& dictionary,
              bool last, Buffer& output)
{
    if (deflateReset(&stream) != Z_OK)
        return false;
    if (!dictionary.empty()
        && deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK)
        return false;
    output.reserve(output.size + deflateBound(&stream, static_cast<uLong>(size)) + 16);
    stream.next_in = const_cast<unsigned char*>(input);
    stream.avail_in = static_cast<uInt>(size);
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        if (output.size == output.capacity)
            output.reserve(output.capacity * 2);
        stream.next_out = output.data.get() + output.size;
        stream.avail_out = static_cast<uInt>(output.capacity - output.size);
        const int status = deflate(&stream, flush);
        output.size = output.capacity - stream.avail_out;
        if (status == Z_STREAM_ERROR)
            return false;
        if (last && status == Z_STREAM_END)
            return true;
        if (stream.avail_out > 0)
            return !last && stream.avail_in == 0;
    }
}

} // namespace

DeflatePipeline::DeflatePipeline(unsigned workers, std::uint64_t readLimit)
    : m_readLimit(readLimit), m_jobLimit(JobsPerWorker * std::max(1u, workers))
{
    try {
        m_reader = std::thread([this] { readSources(); });
        for (unsigned i = 0; i < std::max(1u, workers); ++i)
            m_workers.emplace_back([this] { compressJobs(); });
    } catch (...) {
        stop();
        throw;
    }
}

DeflatePipeline::~DeflatePipeline()
{
    stop();
}

void DeflatePipeline::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_readerWake.notify_all();
    m_workerWake.notify_all();
    if (m_reader.joinable())
        m_reader.join();
    for (std::thread& worker : m_workers)
        worker.join();
}

void DeflatePipeline::announce(const std::string& name, const std::string& sourceText, const std::string& linuxPath)
{
    auto source = std::make_shared<Source>();
    source->name = name;
    source->sourceText = sourceText;
    source->linuxPath = linuxPath;
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_announced.push_back(source);
        m_toRead.push_back(source);
        wake = m_toRead.size() >= ReaderWakeQueue;
    }
    if (wake)
        m_readerWake.notify_all();
}

std::shared_ptr<DeflatePipeline::Source> DeflatePipeline::takeAnnounced(const std::string& name,
                                                                       const std::string& sourceText)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_announced.begin(), m_announced.end(), [&](const std::shared_ptr<Source>& source) {
        return source->name == name && source->sourceText == sourceText;
    });
    if (found == m_announced.end())
        return nullptr;
    std::shared_ptr<Source> source = *found;
    for (auto skipped = m_announced.begin(); skipped != found; ++skipped)
        dropLocked(**skipped);
    m_announced.erase(m_announced.begin(), found + 1);
    return source;
}

std::shared_ptr<DeflatePipeline::Source> DeflatePipeline::takeNow(const std::string& linuxPath)
{
    auto source = std::make_shared<Source>();
    source->linuxPath = linuxPath;
    {
        std::lock_guard lock(m_mutex);
        for (const std::shared_ptr<Source>& skipped : m_announced)
            dropLocked(*skipped);
        m_announced.clear();
        m_toRead.push_back(source);
        m_readWanted = true;
    }
    m_readerWake.notify_all();
    return source;
}

bool DeflatePipeline::waitOpened(Source& source, platform::FileFacts& facts)
{
    std::unique_lock lock(m_mutex);
    if (source.state == Source::State::Waiting && !m_readWanted) {
        m_readWanted = true;
        m_readerWake.notify_all();
    }
    m_writerWake.wait(lock, [&] { return source.state != Source::State::Waiting; });
    facts = source.facts;
    return source.state == Source::State::Open;
}

DeflatePipeline::Next DeflatePipeline::next(Source& source, Piece& piece)
{
    std::unique_lock lock(m_mutex);
    releaseHeldLocked(source);
    for (;;) {
        if (source.pending.empty()) {
            if (source.ended)
                break;
        } else {
            const Job& job = *source.pending.front().job;
            if (job.stage == Job::Stage::Done)
                break;
            // The reader would go on filling the job with later sources.
            if (job.stage == Job::Stage::Open && !m_flushWanted) {
                m_flushWanted = true;
                m_readerWake.notify_all();
            }
        }
        m_awaited = &source;
        m_writerWake.wait(lock);
        m_awaited = nullptr;
    }
    if (source.pending.empty())
        return Next::ReadFailed;
    const Source::Pending taken = source.pending.front();
    source.pending.pop_front();
    Job& job = *taken.job;
    const Segment& segment = job.segments[taken.segment];
    if (segment.failed) {
        releaseLocked(job);
        return Next::CompressFailed;
    }
    piece.compressed = job.output.data.get() + segment.outputOffset;
    piece.compressedSize = segment.outputSize;
    piece.crc = segment.crc;
    piece.inputSize = segment.inputSize;
    piece.last = segment.last;
    source.held = &job;
    return Next::Piece;
}

void DeflatePipeline::drop(Source& source)
{
    std::lock_guard lock(m_mutex);
    dropLocked(source);
}

void DeflatePipeline::dropLocked(Source& source)
{
    source.dropped = true;
    releaseHeldLocked(source);
    for (const Source::Pending& pending : source.pending)
        releaseLocked(*pending.job);
    source.pending.clear();
    // A reader waiting for a job to read the source into stops waiting.
    m_readerWake.notify_all();
}

void DeflatePipeline::releaseHeldLocked(Source& source)
{
    if (source.held)
        releaseLocked(*std::exchange(source.held, nullptr));
}

// One of the job's segments is let go of; the last one frees a compressed job. A job still open
// or on its way through a worker is freed when it gets there.
void DeflatePipeline::releaseLocked(Job& job)
{
    if (--job.untaken == 0 && job.stage == Job::Stage::Done)
        recycleLocked(job);
}

void DeflatePipeline::recycleLocked(Job& job)
{
    job.stage = Job::Stage::Open;
    job.input.size = 0;
    job.output.size = 0;
    job.dictionary.clear();
    job.segments.clear();
    m_freeJobs.push_back(&job);
    m_readerWake.notify_all();
}

void DeflatePipeline::readSources()
{
    for (;;) {
        std::shared_ptr<Source> source;
        {
            std::unique_lock lock(m_mutex);
            // Once awake, the reader reads whatever is queued before it waits again.
            for (;;) {
                if (m_stopping)
                    return;
                if (m_toRead.empty())
                    m_reading = m_readWanted = false;
                else if (m_reading || m_readWanted || m_toRead.size() >= ReaderWakeQueue)
                    break;
                if (m_flushWanted && m_openJob)
                    submitLocked();
                else
                    m_readerWake.wait(lock);
            }
            m_reading = true;
            source = std::move(m_toRead.front());
            m_toRead.pop_front();
            if (source->dropped)
                continue;
        }
        readSource(*source);
    }
}

void DeflatePipeline::readSource(Source& source)
{
    platform::BinaryFile file;
    platform::FileFacts facts;
    const bool opened = !source.linuxPath.empty() && file.openForReading(source.linuxPath) && file.facts(facts);
    {
        std::lock_guard lock(m_mutex);
        source.facts = facts;
        source.state = opened ? Source::State::Open : Source::State::NotOpened;
        if (!opened || facts.size > m_readLimit) {
            source.readFailed = true;
            source.ended = true;
        }
    }
    m_writerWake.notify_all();
    if (source.ended)
        return;

    // The end of the chunk before, the dictionary of the next.
    std::vector<unsigned char> tail;
    std::uint64_t read = 0;
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock lock(m_mutex);
            job = openJob(source, lock);
            if (!job) {
                source.ended = true;
                return;
            }
            if (!tail.empty())
                job->dictionary.swap(tail);
        }
        const std::size_t from = job->input.size;
        bool atEnd = false;
        const bool readable = fill(file, job->input, facts.size > read ? facts.size - read : 0, atEnd);
        const std::size_t size = job->input.size - from;
        if (readable && !atEnd) {
            const std::size_t kept = std::min(DictionarySize, size);
            const unsigned char* end = job->input.data.get() + job->input.size;
            tail.assign(end - kept, end);
        }
        read += size;
        {
            std::lock_guard lock(m_mutex);
            // Dropped while being read, the writer will never take what was read.
            if (source.dropped || !readable) {
                job->input.size = from;
                // The dictionary was this chunk's, the job's first.
                if (job->segments.empty())
                    job->dictionary.clear();
                source.readFailed = !readable;
                source.ended = true;
            } else {
                job->segments.push_back({from, size, 0, 0, 0, atEnd, false});
                ++job->untaken;
                source.pending.push_back({job, job->segments.size() - 1});
                source.ended = atEnd;
            }
            // A chunk that is not a source's last is a whole job, and a source's next chunk
            // starts a job of its own with the dictionary.
            if (!readable || !atEnd || job->input.size >= BatchInput || m_flushWanted || m_awaited == &source)
                submitLocked();
        }
        m_writerWake.notify_all();
        if (source.ended)
            return;
    }
}

// The job being filled, or a new one when the jobs in use allow; null when the source was
// dropped or the pipeline stops first.
DeflatePipeline::Job* DeflatePipeline::openJob(Source& source, std::unique_lock<std::mutex>& lock)
{
    if (!m_openJob) {
        m_readerWake.wait(lock, [&] {
            return m_stopping || source.dropped || m_jobs.size() - m_freeJobs.size() < m_jobLimit;
        });
        if (m_stopping || source.dropped)
            return nullptr;
        if (m_freeJobs.empty()) {
            m_jobs.push_back(std::make_unique<Job>());
            m_freeJobs.push_back(m_jobs.back().get());
        }
        m_openJob = m_freeJobs.back();
        m_freeJobs.pop_back();
    }
    return m_stopping || source.dropped ? nullptr : m_openJob;
}

// Hands the open job to the workers, or frees it when nothing in it is wanted any more.
void DeflatePipeline::submitLocked()
{
    Job& job = *std::exchange(m_openJob, nullptr);
    m_flushWanted = false;
    if (job.untaken == 0) {
        recycleLocked(job);
        return;
    }
    job.stage = Job::Stage::Queued;
    m_toCompress.push_back(&job);
    m_workerWake.notify_one();
}

void DeflatePipeline::compressJobs()
{
    z_stream stream{};
    // Negative window bits: raw deflate, without the zlib header and trailer.
    const bool ready =
        deflateInit2(&stream, CompressionLevel, Z_DEFLATED, -MAX_WBITS, MemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    const std::vector<unsigned char> noDictionary;
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_workerWake.wait(lock, [&] { return m_stopping || !m_toCompress.empty(); });
            if (m_stopping)
                break;
            job = m_toCompress.front();
            m_toCompress.pop_front();
            if (job->untaken == 0) {
                recycleLocked(*job);
                continue;
            }
            job->stage = Job::Stage::Compressing;
        }
        for (std::size_t i = 0; i < job->segments.size(); ++i) {
            Segment& segment = job->segments[i];
            const unsigned char* input = job->input.data.get() + segment.inputOffset;
            segment.crc = static_cast<std::uint32_t>(crc32_z(0, input, segment.inputSize));
            segment.outputOffset = job->output.size;
            segment.failed = !ready
                || !compress(stream, input, segment.inputSize, i == 0 ? job->dictionary : noDictionary, segment.last,
                             job->output);
            segment.outputSize = job->output.size - segment.outputOffset;
        }
        {
            std::lock_guard lock(m_mutex);
            job->stage = Job::Stage::Done;
            if (job->untaken == 0)
                recycleLocked(*job);
        }
        m_writerWake.notify_all();
    }
    if (ready)
        deflateEnd(&stream);
}

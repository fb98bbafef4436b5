#include "zip/DeflatePipeline.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int CompressionLevel = 8;
constexpr int MemoryLevel = 8;
constexpr std::size_t DictionarySize = 32 * 1024;
// Chunks read and not yet taken, for each worker: enough that no worker waits for the reader
// while the writer catches up.
constexpr std::size_t ChunksPerWorker = 4;

// Reads until the buffer holds a whole chunk or the source ends. expected is what the source's
// measured size says is still to come: a buffer of one byte more sees the end in the same
// pass, and small sources take no more memory than they need.
bool fill(platform::BinaryFile& file, ByteBuffer& buffer, std::uint64_t expected, bool& atEnd)
{
    std::size_t capacity = static_cast<std::size_t>(std::min<std::uint64_t>(DeflateChunkSize, expected + 1));
    buffer.reserve(capacity);
    for (;;) {
        if (buffer.size == capacity) {
            if (capacity == DeflateChunkSize)
                return true;
            capacity = DeflateChunkSize;
            buffer.reserve(capacity);
        }
        std::size_t count = 0;
        if (!file.read(buffer.data.get() + buffer.size, capacity - buffer.size, count))
            return false;
        if (count == 0) {
            atEnd = true;
            return true;
        }
        buffer.size += count;
    }
}

} // namespace

void ByteBuffer::reserve(std::size_t wanted)
{
    if (wanted <= capacity)
        return;
    auto grown = std::make_unique_for_overwrite<unsigned char[]>(wanted);
    if (size > 0)
        std::memcpy(grown.get(), data.get(), size);
    data = std::move(grown);
    capacity = wanted;
}

struct DeflatePipeline::Source {
    std::string name;
    std::string sourceText;
    std::string linuxPath;
    enum class State { Waiting, Open, NotOpened } state = State::Waiting;
    platform::FileFacts facts;
    std::deque<std::shared_ptr<Chunk>> chunks; // read and not yet taken, in order
    bool readFailed = false;
    bool ended = false;   // the reader is done with the source
    bool dropped = false;
};

struct DeflatePipeline::Chunk {
    ByteBuffer input;
    std::vector<unsigned char> dictionary;
    ByteBuffer output;
    std::size_t inputSize = 0;
    std::uint32_t crc = 0;
    bool last = false;
    bool done = false;
    bool failed = false;
    bool dropped = false;
};

namespace {

// One chunk into raw deflate data that joins the previous chunk's: the dictionary gives the
// matches a single stream would have found, and the sync flush ends on a byte boundary.
bool compress(z_stream& stream, const unsigned char* input, std::size_t size, const std::vector<unsigned char>& dictionary,
              bool last, ByteBuffer& output)
{
    if (deflateReset(&stream) != Z_OK)
        return false;
    if (!dictionary.empty()
        && deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK)
        return false;
    output.reserve(deflateBound(&stream, static_cast<uLong>(size)) + 16);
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
    : m_readLimit(readLimit), m_slots(ChunksPerWorker * std::max(1u, workers))
{
    try {
        m_reader = std::thread([this] { readSources(); });
        for (unsigned i = 0; i < std::max(1u, workers); ++i)
            m_workers.emplace_back([this] { compressChunks(); });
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
    {
        std::lock_guard lock(m_mutex);
        m_announced.push_back(source);
        m_toRead.push_back(source);
    }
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
    }
    m_readerWake.notify_all();
    return source;
}

bool DeflatePipeline::waitOpened(Source& source, platform::FileFacts& facts)
{
    std::unique_lock lock(m_mutex);
    m_writerWake.wait(lock, [&] { return source.state != Source::State::Waiting; });
    facts = source.facts;
    return source.state == Source::State::Open;
}

DeflatePipeline::Next DeflatePipeline::next(Source& source, Piece& piece)
{
    std::unique_lock lock(m_mutex);
    m_writerWake.wait(lock, [&] {
        return source.chunks.empty() ? source.ended : source.chunks.front()->done;
    });
    if (source.chunks.empty())
        return Next::ReadFailed;
    const std::shared_ptr<Chunk> chunk = std::move(source.chunks.front());
    source.chunks.pop_front();
    --m_taken;
    m_readerWake.notify_all();
    if (chunk->failed)
        return Next::CompressFailed;
    piece.compressed = std::move(chunk->output);
    piece.crc = chunk->crc;
    piece.inputSize = chunk->inputSize;
    piece.last = chunk->last;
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
    for (const std::shared_ptr<Chunk>& chunk : source.chunks) {
        chunk->dropped = true;
        --m_taken;
    }
    source.chunks.clear();
    m_readerWake.notify_all();
}

void DeflatePipeline::readSources()
{
    for (;;) {
        std::shared_ptr<Source> source;
        {
            std::unique_lock lock(m_mutex);
            m_readerWake.wait(lock, [&] { return m_stopping || !m_toRead.empty(); });
            if (m_stopping)
                return;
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

    std::vector<unsigned char> dictionary;
    std::uint64_t read = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (!waitForSlot(source, lock)) {
                source.ended = true;
                return;
            }
        }
        auto chunk = std::make_shared<Chunk>();
        bool atEnd = false;
        const bool readable = fill(file, chunk->input, facts.size > read ? facts.size - read : 0, atEnd);
        if (!readable) {
            {
                std::lock_guard lock(m_mutex);
                --m_taken;
                source.readFailed = true;
                source.ended = true;
            }
            m_writerWake.notify_all();
            return;
        }
        read += chunk->input.size;
        chunk->inputSize = chunk->input.size;
        chunk->last = atEnd;
        chunk->dictionary = std::move(dictionary);
        if (!atEnd) {
            const std::size_t tail = std::min(DictionarySize, chunk->input.size);
            const unsigned char* end = chunk->input.data.get() + chunk->input.size;
            dictionary.assign(end - tail, end);
        }
        submit(source, std::move(chunk));
        if (atEnd) {
            {
                std::lock_guard lock(m_mutex);
                source.ended = true;
            }
            m_writerWake.notify_all();
            return;
        }
    }
}

bool DeflatePipeline::waitForSlot(Source& source, std::unique_lock<std::mutex>& lock)
{
    m_readerWake.wait(lock, [&] { return m_stopping || source.dropped || m_taken < m_slots; });
    if (m_stopping || source.dropped)
        return false;
    ++m_taken;
    return true;
}

void DeflatePipeline::submit(Source& source, std::shared_ptr<Chunk> chunk)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || source.dropped) {
            --m_taken;
            return;
        }
        source.chunks.push_back(chunk);
        m_toCompress.push_back(std::move(chunk));
    }
    m_workerWake.notify_one();
}

void DeflatePipeline::compressChunks()
{
    z_stream stream{};
    // Negative window bits: raw deflate, without the zlib header and trailer.
    const bool ready =
        deflateInit2(&stream, CompressionLevel, Z_DEFLATED, -MAX_WBITS, MemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    for (;;) {
        std::shared_ptr<Chunk> chunk;
        {
            std::unique_lock lock(m_mutex);
            m_workerWake.wait(lock, [&] { return m_stopping || !m_toCompress.empty(); });
            if (m_stopping)
                break;
            chunk = std::move(m_toCompress.front());
            m_toCompress.pop_front();
            if (chunk->dropped)
                continue;
        }
        const unsigned char* input = chunk->input.data.get();
        chunk->crc = static_cast<std::uint32_t>(crc32_z(0, input, chunk->input.size));
        const bool compressed =
            ready && compress(stream, input, chunk->input.size, chunk->dictionary, chunk->last, chunk->output);
        chunk->input = {};
        chunk->dictionary = {};
        {
            std::lock_guard lock(m_mutex);
            chunk->done = true;
            chunk->failed = !compressed;
        }
        m_writerWake.notify_all();
    }
    if (ready)
        deflateEnd(&stream);
}

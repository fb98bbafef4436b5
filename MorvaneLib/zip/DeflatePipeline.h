// Raw deflate on several threads for the archive writer: sources are read one after another,
// in the order they are queued, by one reader thread, cut into chunks of DeflateChunkSize bytes
// and compressed on worker threads, while the writer takes each source's compressed chunks in
// order.
//
// Each chunk is deflated at level 8 with the last 32 KiB of the input before it as its
// dictionary and ends with a sync flush; a source's last chunk finishes the stream. The chunks
// of a source thus join into one raw deflate stream, the same whatever the number of workers.
// A source that ends exactly at a chunk boundary gets an empty last chunk. At most a few
// chunks per worker are read and not yet taken, so memory does not grow with the sources.
//
// Sources are queued ahead (announced) so that the reader and the workers can run ahead of
// the writer, small sources many at once; the writer takes them in queue order. Every
// operation is called from the writer's one thread.
#pragma once

#include "platform/BinaryFile.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

constexpr std::size_t DeflateChunkSize = 128 * 1024;

// Bytes in a buffer that is not cleared when it grows.
struct ByteBuffer {
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;

    void reserve(std::size_t wanted);
};

class DeflatePipeline {
public:
    struct Source;

    // One compressed chunk as the writer takes it.
    struct Piece {
        ByteBuffer compressed;
        std::uint32_t crc = 0;        // of the chunk's input
        std::uint64_t inputSize = 0;
        bool last = false;            // the chunk that finishes the source's stream
    };

    enum class Next { Piece, ReadFailed, CompressFailed };

    // Starts the reader and the given number of workers; throws std::system_error when the
    // system gives no more threads. Sources measured above readLimit are refused by the writer
    // unread, so they are opened and measured but not read.
    DeflatePipeline(unsigned workers, std::uint64_t readLimit);
    ~DeflatePipeline();
    DeflatePipeline(const DeflatePipeline&) = delete;
    DeflatePipeline& operator=(const DeflatePipeline&) = delete;

    // Queues a source, identified by the name and the source text its add will give, to be read
    // from linuxPath after every source queued before it. An empty linuxPath cannot be opened.
    void announce(const std::string& name, const std::string& sourceText, const std::string& linuxPath);

    // Takes the queued source with this name and source text, dropping every source queued
    // before it; null when there is none (and then nothing is dropped).
    std::shared_ptr<Source> takeAnnounced(const std::string& name, const std::string& sourceText);

    // Drops every queued source and queues this one, to be read next.
    std::shared_ptr<Source> takeNow(const std::string& linuxPath);

    // Waits until the source is open; false when it could not be opened or measured.
    bool waitOpened(Source& source, platform::FileFacts& facts);

    // Waits for the source's next chunk. ReadFailed: the source could not be read further
    // (or was not read at all, being over the read limit).
    Next next(Source& source, Piece& piece);

    // Stops reading the source and discards what was read of it and not taken.
    void drop(Source& source);

private:
    struct Chunk;

    void stop();
    void readSources();
    void readSource(Source& source);
    bool waitForSlot(Source& source, std::unique_lock<std::mutex>& lock);
    void submit(Source& source, std::shared_ptr<Chunk> chunk);
    void compressChunks();
    void dropLocked(Source& source);

    std::mutex m_mutex;
    std::condition_variable m_readerWake;
    std::condition_variable m_workerWake;
    std::condition_variable m_writerWake;
    bool m_stopping = false;
    const std::uint64_t m_readLimit;
    std::size_t m_slots;        // chunks that may be read and not yet taken
    std::size_t m_taken = 0;    // slots in use
    std::deque<std::shared_ptr<Source>> m_announced; // not yet taken by the writer
    std::deque<std::shared_ptr<Source>> m_toRead;    // not yet started by the reader
    std::deque<std::shared_ptr<Chunk>> m_toCompress;
    std::thread m_reader;
    std::vector<std::thread> m_workers;
};

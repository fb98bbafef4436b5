// Raw deflate on several threads for the archive writer: sources are read one after another,
// in the order they are queued, by one reader thread, cut into chunks of DeflateChunkSize bytes
// and compressed on worker threads, while the writer takes each source's compressed chunks in
// order.
//
// Each chunk is deflated at level 8 with the last 32 KiB of the input before it as its
// dictionary and ends with a sync flush; a source's last chunk finishes the stream. The chunks
// of a source thus join into one raw deflate stream, the same whatever the number of workers.
// A source that ends exactly at a chunk boundary gets an empty last chunk.
//
// Chunks travel to the workers in jobs: one chunk of a large source, or the whole chunks of many
// small sources in a row, so that a worker gets enough to do for each hand-off. A job is filled
// until it holds a chunk's worth of input or the writer waits for a source in it. Jobs are
// reused, and at most a few per worker are in use at once, so memory does not grow with the
// sources.
//
// Sources are queued ahead (announced) so that the reader and the workers can run ahead of
// the writer; the writer takes them in queue order. Every operation is called from the writer's
// one thread.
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

class DeflatePipeline {
public:
    struct Source;

    // One compressed chunk as the writer takes it. The bytes are the writer's (to encrypt in
    // place, say) until its next call for the same source.
    struct Piece {
        unsigned char* compressed = nullptr;
        std::size_t compressedSize = 0;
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
    struct Buffer;
    struct Segment;
    struct Job;

    void stop();
    void readSources();
    void readSource(Source& source);
    Job* openJob(Source& source, std::unique_lock<std::mutex>& lock);
    void submitLocked();
    void dropLocked(Source& source);
    void releaseLocked(Job& job);
    void recycleLocked(Job& job);
    void releaseHeldLocked(Source& source);
    void compressJobs();

    std::mutex m_mutex;
    std::condition_variable m_readerWake;
    std::condition_variable m_workerWake;
    std::condition_variable m_writerWake;
    bool m_stopping = false;
    const std::uint64_t m_readLimit;
    const std::size_t m_jobLimit;   // jobs that may be in use at once
    std::vector<std::unique_ptr<Job>> m_jobs;        // every job made
    std::vector<Job*> m_freeJobs;
    Job* m_openJob = nullptr;       // being filled by the reader
    bool m_flushWanted = false;     // the writer waits for a source in the open job
    bool m_readWanted = false;      // the writer waits for a source the reader has not opened
    bool m_reading = false;         // the reader is awake, reading what is queued
    const Source* m_awaited = nullptr; // the source whose next chunk the writer waits for
    std::deque<std::shared_ptr<Source>> m_announced; // not yet taken by the writer
    std::deque<std::shared_ptr<Source>> m_toRead;    // not yet started by the reader
    std::deque<Job*> m_toCompress;
    std::thread m_reader;
    std::vector<std::thread> m_workers;
};

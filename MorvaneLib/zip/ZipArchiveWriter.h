// The zip archive writer: creates an archive file, adds folder entries and files one at a
// time, and closes it with the central directory.
//
// Archives use the classic container (no Zip64): file data are deflated at level 8, except
// for names that already denote compressed archives and for folders, which are stored; with a
// password every file entry is encrypted, with the traditional zip encryption or with AES-256
// in the AE-2 format (method 99, the real method in the 0x9901 extra field of both headers, a
// random 16-byte salt per entry, the 10-byte authentication code after the data, CRC 0). Folder
// entries are never encrypted. An entry that
// would not fit the container is refused and left out. Paths are Windows path texts, translated
// by the platform layer; entry names are 8-bit text with "\" or "/" between their parts.
//
// File data are deflated on as many threads as the process may use (the environment variable
// MORVANE_ZIP_THREADS sets the number), in chunks that join into one deflate stream per entry;
// with one thread each entry is one stream deflated as it is read. The archive is written in
// call order by the calling thread either way.
//
// Every operation but Announce returns a ZipResult; Create returns it with the handle. A failed
// add leaves the archive readable without that entry: Close still writes the central directory
// for every entry that was finished. A writer is used by one thread at a time.
#pragma once

#include "zip/ZipOutput.h"
#include "zip/ZipResult.h"

#include <cstdint>
#include <memory>
#include <string>

// How file entries are encrypted when the archive has a password.
enum class ZipEncryption { Traditional, Aes256 };

class ZipArchiveWriter {
public:
    // The handle of one writer. Handles are never reused, so a copy kept past Close is still
    // recognised as the handle of an ended writer.
    enum class Handle : std::uint64_t { None = 0 };

    // A new writer's handle and the result of making it.
    struct Created {
        Handle handle = Handle::None;
        ZipResult result = ZipOk;
    };

    // Creates (or truncates) the archive file. An empty password means no encryption. The handle
    // is Handle::None, with ZipNoFile, when the file cannot be created.
    static Created Create(const std::string& archivePath, const std::string& password = {},
                          ZipEncryption encryption = ZipEncryption::Traditional);
    // The same on an output already open, which the writer owns from then on; no output gives
    // ZipNoFile.
    static Created Create(std::unique_ptr<ZipOutput> output, const std::string& password = {},
                          ZipEncryption encryption = ZipEncryption::Traditional);

    // Adds a folder entry; its name gets a trailing "/" when it has none.
    static ZipResult AddFolder(Handle writer, const std::string& name);

    // Adds the file at sourcePath under the given name, streaming it in 16384-byte blocks on one
    // thread; on several, in chunks of which only a few per thread are held at once.
    static ZipResult AddFile(Handle writer, const std::string& name, const std::string& sourcePath);

    // Tells the writer that AddFile with this name and source follows, after the files announced
    // before it, so that it may read and compress the file ahead. Adds that skip announced files
    // or add others are fine; announcements change neither results nor the archive's bytes.
    static void Announce(Handle writer, const std::string& name, const std::string& sourcePath);

    // Writes the central directory and closes the file. The writer is released and the handle
    // cleared in every case.
    static ZipResult Close(Handle& writer);

    ZipArchiveWriter() = delete;
};

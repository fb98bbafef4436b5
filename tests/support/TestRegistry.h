// The registry a test reads, given as a hive text in the registry editor's format.
//
// The hive file ".\MorvaneRegistry.reg" of the working directory is written with the text: it is
// the registry on Linux, and the export program reads it on both platforms. On Windows the
// library reads the system's registry instead: while the object lives, the five roots lead this
// process to volatile keys of its own (below the current user's "Software") that hold the
// hive's keys and values, so a test neither sees nor changes the machine's registry. Only the
// keys the system reads through those roots for the machine's names (computer and host name)
// are copied in beside the hive's, so that these stay the machine's own. A failure to set this
// up throws.
#pragma once

#include <memory>
#include <string>

namespace testsupport {

class TestRegistry {
public:
    explicit TestRegistry(const std::string& hiveText);
    ~TestRegistry();
    TestRegistry(const TestRegistry&) = delete;
    TestRegistry& operator=(const TestRegistry&) = delete;

    // Replaces everything the registry holds with the keys and values of another hive text.
    void load(const std::string& hiveText);

private:
    // The roots' stand-in keys on Windows.
    struct Redirection;
    std::unique_ptr<Redirection> m_redirection;
};

} // namespace testsupport

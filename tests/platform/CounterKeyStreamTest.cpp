// The counter bookkeeping both crypto back-ends share, over a cipher that hands the counter
// blocks back unchanged: the key stream is then the counters themselves.
#include "platform/CounterKeyStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

class PlainCounters : public platform::CounterKeyStream {
public:
    // How many refills succeed before the cipher fails.
    std::size_t refillsLeft = SIZE_MAX;

protected:
    bool encryptBlocks(const Blocks& counters, Blocks& stream) override
    {
        if (refillsLeft == 0)
            return false;
        --refillsLeft;
        stream = counters;
        return true;
    }
};

// Block n of an entry (from 0) is the 16-byte little-endian number n + 1.
std::vector<unsigned char> countersFromOne(std::size_t size)
{
    std::vector<unsigned char> expected(size, 0);
    for (std::size_t at = 0; at < size; ++at) {
        const std::uint64_t counter = at / platform::CounterKeyStream::BlockSize + 1;
        const std::size_t byte = at % platform::CounterKeyStream::BlockSize;
        if (byte < 8)
            expected[at] = static_cast<unsigned char>(counter >> (8 * byte));
    }
    return expected;
}

} // namespace

TEST(CounterKeyStream, CountsLittleEndianFromOneAcrossCallsAndRefills)
{
    // The stream is refilled every 4096 bytes.
    const struct {
        const char* name;
        std::vector<std::size_t> calls;
    } cases[] = {
        {"one call over two refills", {5000}},
        {"calls ending on the refill", {1, 4095, 4096, 3}},
        {"calls across it", {4097, 4100, 17}},
        {"past 256 counters in the low byte", {70000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlainCounters stream;
        std::vector<unsigned char> bytes;
        for (const std::size_t size : c.calls) {
            std::vector<unsigned char> part(size, 0);
            ASSERT_TRUE(stream.apply(part.data(), part.size()));
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
        EXPECT_EQ(bytes, countersFromOne(bytes.size()));
    }
}

TEST(CounterKeyStream, FailsWhenTheCipherFailsToMakeTheStreamItNeeds)
{
    PlainCounters stream;
    stream.refillsLeft = 1;
    std::vector<unsigned char> bytes(4096, 0);
    EXPECT_TRUE(stream.apply(bytes.data(), bytes.size()));
    EXPECT_TRUE(stream.apply(bytes.data(), 0));
    EXPECT_FALSE(stream.apply(bytes.data(), 1));
}

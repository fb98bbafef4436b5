/*
 * Checks the platform window directory. registerWindow files a receiver under a title and returns
 * a nonzero handle, and findWindow matches titles exactly, giving the earliest window still
 * registered. postMessage calls the receiver before returning, with the message, the parameter and
 * a shared payload. A post to a removed or zero handle fails, and a receiver may remove its own
 * window. Removal from another thread waits for a delivery in progress, and registerWindowMessage
 * maps each name to a stable identifier.
 */
#include "platform/WindowDirectory.h"

#include "Morvane/LibraryMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The arguments of one receiver call, kept so the payload's identity can be checked after the
// post.
struct Delivery {
    unsigned message = 0;
    std::uintptr_t param = 0;
    platform::MessagePayload payload;
};

TEST(WindowDirectory, FindsTheEarliestLiveWindowByItsExactTitle)
{
    const auto first = platform::registerWindow("Morvane", [](auto, auto, auto) {});
    const auto second = platform::registerWindow("Morvane", [](auto, auto, auto) {});
    const auto other = platform::registerWindow("Morvane Settings", [](auto, auto, auto) {});

    EXPECT_NE(first, 0u);
    // Of two windows with the same title, the first registered is found until it is removed.
    EXPECT_EQ(platform::findWindow("Morvane"), first);
    EXPECT_EQ(platform::findWindow("Morvane Settings"), other);
    // Matching is case-sensitive and a prefix is no match; 0 means none was found.
    EXPECT_EQ(platform::findWindow("morvane"), 0u);
    EXPECT_EQ(platform::findWindow("Morvan"), 0u);

    platform::unregisterWindow(first);
    EXPECT_EQ(platform::findWindow("Morvane"), second);
    platform::unregisterWindow(second);
    platform::unregisterWindow(other);
    EXPECT_EQ(platform::findWindow("Morvane"), 0u);
}

TEST(WindowDirectory, PostingHandsTheRecordToTheReceiver)
{
    std::vector<Delivery> deliveries;
    const auto window = platform::registerWindow(
        "Morvane", [&](unsigned message, std::uintptr_t param, platform::MessagePayload payload) {
            deliveries.push_back({message, param, std::move(payload)});
        });
    auto record = std::make_shared<LibraryMessage>();
    record->statusText = "Zip Files";
    // The address is taken before the record is moved away, to show the receiver gets the very
    // same object, not a copy.
    LibraryMessage* const posted = record.get();

    EXPECT_TRUE(platform::postMessage(window, 0xC123, 2, std::move(record)));

    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].message, 0xC123u);
    EXPECT_EQ(deliveries[0].param, 2u);
    EXPECT_EQ(deliveries[0].payload.get(), posted);
    EXPECT_EQ(std::static_pointer_cast<LibraryMessage>(deliveries[0].payload)->statusText, "Zip Files");
    platform::unregisterWindow(window);
}

// The record is freed by the failed post; the leak checker of the sanitizer build sees it.
TEST(WindowDirectory, PostingToAWindowThatIsGoneFails)
{
    int calls = 0;
    const auto window = platform::registerWindow("Morvane", [&](auto, auto, auto) { ++calls; });
    platform::unregisterWindow(window);

    // Handle 0 is refused as well, and neither post reaches a receiver.
    EXPECT_FALSE(platform::postMessage(window, 0xC000, 2, std::make_shared<LibraryMessage>()));
    EXPECT_FALSE(platform::postMessage(0, 0xC000, 2, std::make_shared<LibraryMessage>()));
    EXPECT_EQ(calls, 0);
}

TEST(WindowDirectory, AReceiverMayRemoveItsOwnWindow)
{
    platform::WindowHandle window = 0;
    int calls = 0;
    // window is captured by reference because it is assigned only when registerWindow returns; the
    // receiver removes its own window on its first call, so the second post fails and calls stays
    // 1.
    window = platform::registerWindow("Morvane", [&](auto, auto, auto) {
        ++calls;
        platform::unregisterWindow(window);
    });

    EXPECT_TRUE(platform::postMessage(window, 0xC000, 2, std::make_shared<LibraryMessage>()));
    EXPECT_FALSE(platform::postMessage(window, 0xC000, 2, std::make_shared<LibraryMessage>()));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(platform::findWindow("Morvane"), 0u);
}

TEST(WindowDirectory, RemovingAWindowWaitsForADeliveryInProgress)
{
    std::atomic<bool> inReceiver = false;
    std::atomic<bool> letGo = false;
    std::atomic<bool> receiverDone = false;
    const auto window = platform::registerWindow("Morvane", [&](auto, auto, auto) {
        inReceiver = true;
        while (!letGo)
            std::this_thread::yield();
        receiverDone = true;
    });
    std::thread poster([&] { platform::postMessage(window, 0xC000, 2, std::make_shared<LibraryMessage>()); });
    while (!inReceiver)
        std::this_thread::yield();

    std::atomic<bool> removed = false;
    // If removal did not wait, removed would turn true during the 10000 yields below while the
    // receiver still spins on letGo.
    std::thread remover([&] {
        platform::unregisterWindow(window);
        removed = true;
        EXPECT_TRUE(receiverDone);
    });
    for (int i = 0; i < 10000; ++i) {
        ASSERT_FALSE(removed);
        std::this_thread::yield();
    }
    letGo = true;
    remover.join();
    poster.join();
    EXPECT_TRUE(removed);
}

TEST(WindowDirectory, AMessageNameAlwaysGivesTheSameIdentifier)
{
    // The same name gives the same nonzero identifier on each call, and different names give
    // different ones.
    const unsigned progress = platform::registerWindowMessage(LibraryMessageName);
    const unsigned checkbox = platform::registerWindowMessage("WM_LISTCTRLPACKAGE_CHECKBOX_CLICKED");

    EXPECT_NE(progress, 0u);
    EXPECT_NE(progress, checkbox);
    EXPECT_EQ(platform::registerWindowMessage(LibraryMessageName), progress);
    EXPECT_EQ(platform::registerWindowMessage("WM_LISTCTRLPACKAGE_CHECKBOX_CLICKED"), checkbox);
}

} // namespace

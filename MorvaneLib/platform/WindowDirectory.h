// The windows of this process by title, and the messages posted to them.
//
// A window registers a receiver under its title for as long as it exists. Posting hands the
// payload to that receiver on the posting thread and returns; the receiver must return at once
// (a user-interface receiver queues the payload onto its own thread) and holds it from then on.
// A payload is opaque here: the message identifier tells the receiver what object it carries. Windows of other processes are never found. Message identifiers are registered by
// name: the same name gives the same identifier for the life of the process, never 0.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Names one registered window; 0 names none.
using WindowHandle = std::uint64_t;

// The sender's object, freed with the last holder.
using MessagePayload = std::shared_ptr<void>;

using WindowReceiver = std::function<void(unsigned message, std::uintptr_t param, MessagePayload payload)>;

// Registers a receiver under a title. Returns its handle.
WindowHandle registerWindow(const std::string& title, WindowReceiver receiver);

// Removes a window. Once this returns, its receiver is not called again and no call of it is
// still running on another thread.
void unregisterWindow(WindowHandle window);

// The earliest registered window that still exists with exactly this title, or 0.
WindowHandle findWindow(const std::string& title);

// Hands the payload to the window's receiver. Returns false, and lets the payload go, when the
// window no longer exists.
bool postMessage(WindowHandle window, unsigned message, std::uintptr_t param, MessagePayload payload);

// The identifier of a message name.
unsigned registerWindowMessage(const std::string& name);

} // namespace platform

// Whether the tests run under Wine: where Wine's stand-in for a part of Windows behaves
// otherwise than Windows, a test skips there with the reason, and runs on Windows itself.
#pragma once

namespace testsupport {

bool underWine();

} // namespace testsupport

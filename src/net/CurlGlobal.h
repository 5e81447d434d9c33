#pragma once

namespace net {

// libcurl's process-wide set-up, done once on first use (thread-safe).
void ensureCurlGlobal();

} // namespace net

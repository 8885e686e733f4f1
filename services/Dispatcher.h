#pragma once
// Dispatcher: hands work to the main thread. Outside services report back through it, so their
// notifications arrive on the main thread in BeginFrame whichever thread finished the work.

#include <functional>
#include <mutex>
#include <vector>

#include "engine/core/App.h"

namespace svc {

class Dispatcher final : public eng::System {
public:
    /// Run `fn` on the main thread at the next Drain (the next BeginFrame). Any thread.
    void Post(std::function<void()> fn);
    /// Run what was posted before this call, in posting order; work posted meanwhile waits for
    /// the next Drain. Main thread. Returns the number run.
    size_t Drain();
    size_t QueuedCount() const;

    void BeginFrame() override { Drain(); }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace svc

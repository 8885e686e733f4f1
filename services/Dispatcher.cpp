/*
 * A locked queue filled from other threads and emptied by one consumer, which runs the work
 * outside the lock.
 */
#include "services/Dispatcher.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"

namespace svc {

void Dispatcher::Post(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
}

size_t Dispatcher::Drain() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole queue lets `fn` call Post without deadlocking.
        work.swap(queue_);
    }
    for (auto& fn : work) {
        // The batch has already left the queue, so an escaping exception would lose the rest of
        // it.
        try {
            fn();
        } catch (const std::exception& e) {
            eng::LogError(std::string("[Services] a notification threw: ") + e.what());
        } catch (...) {
            eng::LogError("[Services] a notification threw");
        }
    }
    return work.size();
}

size_t Dispatcher::QueuedCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace svc

#pragma once
// CallLog: what a fake service was asked to do, in order (name and arguments as text), for
// tests to assert on. Thread-safe: some calls arrive from the remote-config worker thread.

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

struct Call {
    std::string name;
    std::vector<std::string> args;
    bool operator==(const Call&) const = default;
};

class CallLog {
public:
    void Record(std::string name, std::vector<std::string> args = {}) {
        std::lock_guard lock(mutex_);
        calls_.push_back({std::move(name), std::move(args)});
    }
    std::vector<Call> All() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    /// Just the names, in order.
    std::vector<std::string> Names() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const Call& c : calls_) out.push_back(c.name);
        return out;
    }
    int Count(std::string_view name) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(
            std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.name == name; }));
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace svc

#pragma once
// AsyncResult<T>: the result of an outside service's asynchronous operation, completed later on
// the main thread. Read it, attach a continuation, or await it from a routine:
//   svc::ReviewFlow flow = co_await review.RequestReviewFlow();
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/routine/Routine.h"

namespace svc {

template <class T>
class AsyncResult {
public:
    bool done() const { return value_.has_value(); }
    /// The result; only valid when done().
    const T& value() const { return *value_; }
    /// Run `fn` with the result when it completes (at once when it already has).
    void Then(std::function<void(const T&)> fn) {
        if (!fn) return;
        if (done()) {
            fn(*value_);
            return;
        }
        continuations_.push_back(std::move(fn));
    }
    /// Set the result and run the continuations. For implementations; later calls are ignored.
    void Complete(T value) {
        if (done()) return;
        value_ = std::move(value);
        auto continuations = std::move(continuations_);
        continuations_.clear();
        for (auto& fn : continuations) fn(*value_);
    }

private:
    std::optional<T> value_;
    std::vector<std::function<void(const T&)>> continuations_;
};

template <class T>
using Async = std::shared_ptr<AsyncResult<T>>;

template <class T>
Async<T> MakeAsync() {
    return std::make_shared<AsyncResult<T>>();
}

/// Awaits an AsyncResult from a routine; resumes in the routine phase after it completed.
template <class T>
struct AsyncAwaiter : eng::detail::WaitAwaiter {
    Async<T> op;
    explicit AsyncAwaiter(Async<T> o)
        : eng::detail::WaitAwaiter{eng::WaitKind::Until, 0, [o] { return !o || o->done(); }},
          op(std::move(o)) {}
    T await_resume() const { return op && op->done() ? op->value() : T{}; }
};

template <class T>
AsyncAwaiter<T> operator co_await(Async<T> op) {
    return AsyncAwaiter<T>(std::move(op));
}

}  // namespace svc

#pragma once
// GameAnalytics: design events and level progression. Main thread.

#include <string_view>

namespace svc {

enum class ProgressionStatus { Start, Complete, Fail };
std::string_view ToString(ProgressionStatus s);

class GameAnalytics {
public:
    virtual ~GameAnalytics() = default;
    /// Start the SDK (its keys are its own configuration).
    virtual void Initialize() = 0;
    virtual void AddDesignEvent(std::string_view eventId) = 0;
    /// One progression step of `progression` (for example "level_07").
    virtual void AddProgressionEvent(ProgressionStatus status, std::string_view progression) = 0;
};

}  // namespace svc

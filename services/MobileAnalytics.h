#pragma once
// MobileAnalytics: the provider's analytics service; named events only.
// Thread-safe: collection is switched on from the remote-config worker thread.

#include <string_view>

namespace svc {

class MobileAnalytics {
public:
    virtual ~MobileAnalytics() = default;
    /// One event; its name is the whole payload. Dropped while collection is off.
    virtual void LogEvent(std::string_view name) = 0;
    virtual void SetCollectionEnabled(bool enabled) = 0;
    virtual bool CollectionEnabled() const = 0;
};

}  // namespace svc

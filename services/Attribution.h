#pragma once
// Attribution: install attribution and events identified by tokens. Main thread.

#include <optional>
#include <string>
#include <string_view>

namespace svc {

enum class AttributionEnvironment { Sandbox, Production };
enum class AttributionLogLevel { Verbose, Debug, Info, Warn, Error, Suppress };
std::string_view ToString(AttributionEnvironment e);
std::string_view ToString(AttributionLogLevel l);

struct AttributionConfig {
    std::string appToken;
    AttributionEnvironment environment = AttributionEnvironment::Production;
    AttributionLogLevel logLevel = AttributionLogLevel::Info;
    bool sendInBackground = false;
    bool eventBuffering = false;
    bool launchDeferredDeeplink = true;
};

/// An event made from a token; revenue is optional.
struct AttributionEvent {
    std::string token;
    std::optional<double> revenue;
    std::string currency;  ///< with revenue
};

class Attribution {
public:
    virtual ~Attribution() = default;
    virtual void Start(const AttributionConfig& config) = 0;
    virtual void TrackEvent(const AttributionEvent& event) = 0;
};

}  // namespace svc

#pragma once
// Event: a list of calls bound in authoring data (target component + method name) plus listeners
// added at run time (AddListener returns an id for RemoveListener). Invoke runs both, persistent
// calls first; calls whose target is gone are skipped.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Object.h"

namespace eng {

class Event {
public:
    struct PersistentCall {
        Ref<Component> target;
        std::string method;
        std::function<void(void*)> call;  // resolved from the target type's described methods
    };

    int AddListener(std::function<void()> fn);
    void RemoveListener(int id);
    void RemoveAllListeners() { listeners_.clear(); }
    void Invoke();
    size_t ListenerCount() const { return listeners_.size(); }

    std::vector<PersistentCall> persistent;

private:
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextId_ = 1;
};

template <>
struct FieldCodec<Event> {
    /// [ { "target": { "ref": "path", "component": "Type" }, "method": "OnPlayPressed" }, ... ]
    static void Read(const Json& j, Event& v, LoadContext& ctx);
    static Json Write(const Event& v);
};

}  // namespace eng

/*
 * Turns raw pointer and key input into one consistent state per frame and into pointer events on
 * scene components. SetPointer and PressKey only record what arrives; BeginFrame then takes it
 * over once per frame, works out the press and release edges and calls Route. Route raycasts on a
 * press, remembers the object that handles it, and sends the later drag, up and click events to
 * that same object. A loaded script feeds the same two entry points at the start of BeginFrame, so
 * its input counts in the frame that runs the step.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/core/Json.h"
#include "engine/render/Camera.h"

namespace eng {

// ---------------------------------------------------------------- script player

// Plays docs/automation.md scripts through the same pointer path as a real finger.
class InputScript {
public:
    InputScript(App& app, Input& input, Json steps) : app_(app), input_(input), steps_(std::move(steps)) {}

    // An empty step list is never running, so its first Tick goes straight to announcing "done".
    bool running() const { return !failed_ && index_ < steps_.size(); }
    bool failed() const { return failed_; }

    // Runs steps until one needs more frames or touches the pointer. Two "key" steps followed by a
    // "tap" therefore all start in one frame, and the tap's release comes in the next.
    void Tick() {
        // Bounds the work of one frame: of 100 "key" steps, 64 run now and 36 in the next frame.
        for (int guard = 0; guard < 64 && running(); ++guard) {
            const Json& step = steps_[index_];
            if (!StepChecked(step)) return;  // step needs more frames
            // A failed step also gets here, because Fail's callers report it as finished;
            // running() is then false and ends the loop.
            ++index_;
            stepStart_ = -1;
            phase_ = 0;
            // The pointer state a step leaves must be seen by one frame before the next step may
            // change it (a release followed at once by the next press would be lost).
            if (TouchesPointer(step)) return;
        }
        // When the last step touches the pointer, the loop has already returned, so the
        // announcement waits for the next Tick.
        if (!running() && !announced_) {
            announced_ = true;
            app_.log.Message(failed_ ? "Script: failed" : "Script: done");
        }
    }

private:
    double Now() const { return app_.time.unscaledTime; }
    static bool TouchesPointer(const Json& s) {
        return s.contains("tap") || s.contains("drag") || s.contains("press") || s.contains("move") ||
               s.contains("release");
    }

    // Accepts either [x, y] in screen pixels or a string that names an object, which is looked up
    // afresh on each call. Anything else, or an object with no screen point, gives nullopt, and
    // each step decides what that means.
    std::optional<Vec2> PointOf(const Json& where) {
        if (where.is_array() && where.size() == 2 && where[0].is_number() && where[1].is_number())
            return Vec2{where[0].get<float>(), where[1].get<float>()};
        if (!where.is_string()) return std::nullopt;
        SceneObject* obj = app_.Find(where.get<std::string>());
        if (!obj) return std::nullopt;
        return input_.ScreenPointOf(*obj);
    }

    // A failed step ends the run at once: what follows it assumed it had worked.
    void Fail(const std::string& why) {
        // index_ has not advanced yet, so adding 1 gives the step's position counted from one.
        app_.log.Error("Script: step " + std::to_string(index_ + 1) + ": " + why);
        failed_ = true;
        // Lifts the pointer so that a failure in mid-drag does not leave it held.
        input_.SetPointer(false, lastPoint_);
        app_.Quit();
    }

    // A member of the wrong type ("wait": "1") fails its step instead of ending the process.
    bool StepChecked(const Json& s) {
        try {
            return Step(s);
        } catch (const Json::exception&) {
            // The replace handler matters: with the default one, dump throws on invalid UTF-8, and
            // that exception would escape from this catch block.
            std::string text = s.dump(-1, ' ', false, Json::error_handler_t::replace);
            if (text.size() > 200) text = text.substr(0, 200) + "...";
            Fail("cannot be read: " + text);
            return true;
        }
    }

    // Returns true when the step is finished.
    bool Step(const Json& s) {
        // Stamped on the step's first call, so elapsed starts at zero. The checks below run in
        // order and the first known member decides: a step with both "wait" and "tap" only waits.
        if (stepStart_ < 0) stepStart_ = Now();
        double elapsed = Now() - stepStart_;
        // The tolerance absorbs rounding: from 0.2 to 0.3 the difference is 0.09999999999999998,
        // which would miss a wait of 0.1 by one frame.
        if (s.contains("wait")) return elapsed + 1e-9 >= s["wait"].get<double>();
        if (s.contains("waitFor")) {
            std::string path = s["waitFor"].is_string() ? s["waitFor"].get<std::string>() : "";
            SceneObject* obj = app_.Find(path);
            // Without "active", it is enough that the object exists; "active": false still needs
            // it to exist.
            bool ok = obj && (!s.contains("active") || obj->activeInHierarchy() == s["active"].get<bool>());
            if (ok) return true;
            if (elapsed >= s.value("timeout", 30.0)) {
                Fail("waitFor \"" + path + "\" timed out");
                return true;
            }
            return false;
        }
        if (s.contains("tap")) {
            auto p = PointOf(s["tap"]);
            if (!p) {
                // With the default timeout of 0 a missing target fails at once; with 2 the lookup
                // is repeated each frame for two seconds. Returning failed_ keeps the step open
                // until then.
                if (elapsed >= s.value("timeout", 0.0)) Fail("tap target not found: " + s["tap"].dump());
                return failed_;
            }
            lastPoint_ = *p;
            if (phase_ == 0) {
                input_.SetPointer(true, *p);
                phase_ = 1;
                return false;
            }
            input_.SetPointer(false, *p);
            return true;
        }
        if (s.contains("drag")) {
            const Json& d = s["drag"];
            double seconds = d.value("seconds", 0.3);
            if (phase_ == 0) {
                auto from = PointOf(d.value("from", Json()));
                if (!from) {
                    Fail("drag start not found: " + d.value("from", Json()).dump());
                    return true;
                }
                from_ = *from;
                lastPoint_ = from_;
                input_.SetPointer(true, from_);
                phase_ = 1;
                stepStart_ = Now();
                return false;
            }
            // Resolved again every frame, so the drag follows an end object that moves.
            auto to = PointOf(d.value("to", Json()));
            if (!to) {
                Fail("drag end not found: " + d.value("to", Json()).dump());
                return true;
            }
            // Halfway through, at 0.15 of 0.3 seconds, t is 0.5 and the pointer is midway. A
            // duration of zero or less jumps straight to the end.
            double t = seconds > 0 ? std::min(1.0, elapsed / seconds) : 1.0;
            Vec2 p = from_ + (*to - from_) * static_cast<float>(t);
            lastPoint_ = p;
            if (phase_ == 1) {
                input_.SetPointer(true, p);
                if (t >= 1.0) phase_ = 2;  // one more frame held at the end, then release
                return false;
            }
            input_.SetPointer(false, *to);
            return true;
        }
        if (s.contains("press")) {
            auto p = PointOf(s["press"]);
            if (!p) {
                Fail("press target not found");
                return true;
            }
            lastPoint_ = *p;
            input_.SetPointer(true, *p);
            return true;
        }
        if (s.contains("move")) {
            // An unresolved target does not fail this step; the pointer stays where it was, still
            // pressed.
            auto p = PointOf(s["move"]);
            if (p) lastPoint_ = *p;
            input_.SetPointer(true, lastPoint_);
            return true;
        }
        if (s.contains("release")) {
            // A null or an unresolved target releases at the last point, so the pointer comes up
            // either way.
            auto p = s["release"].is_null() ? std::optional<Vec2>(lastPoint_) : PointOf(s["release"]);
            input_.SetPointer(false, p.value_or(lastPoint_));
            return true;
        }
        if (s.contains("key")) {
            input_.PressKey(s["key"].get<std::string>());
            return true;
        }
        if (s.contains("pause")) {
            app_.SendPause(s["pause"].get<bool>());
            return true;
        }
        if (s.contains("focus")) {
            app_.SendFocus(s["focus"].get<bool>());
            return true;
        }
        if (s.contains("quit")) {
            app_.Quit();
            return true;
        }
        Fail("unknown step " + s.dump());
        return true;
    }

    App& app_;
    Input& input_;
    Json steps_;
    size_t index_ = 0;
    // Negative means that the current step has not started.
    double stepStart_ = -1;
    // Progress within a tap or drag: 0 before the press, 1 while pressed, 2 when a drag is ready
    // to release.
    int phase_ = 0;
    Vec2 from_, lastPoint_;
    bool failed_ = false;
    bool announced_ = false;
};

// ---------------------------------------------------------------- input

Input::Input(App& app) : app_(app) {}
// Defined here because destroying script_ needs the complete InputScript, which exists only in
// this file.
Input::~Input() = default;

void Input::SetPointer(bool pressed, Vec2 p) {
    rawPosition_ = p;
    if (pressed) {
        // A press no frame has seen yet; a release before the next frame must not swallow it.
        if (!rawPressed_ && !held_) pressUnseen_ = true;
        // A new press cancels a postponed release, so press, release, press within one frame count
        // as a single press that is still held.
        releaseLater_ = false;
        rawPressed_ = true;
    } else if (pressUnseen_) {
        releaseLater_ = true;  // a tap within one frame: pressed this frame, released the next
    } else {
        rawPressed_ = false;
    }
}

void Input::PressKey(const std::string& key) {
    keysPending_.push_back(key);
}

bool Input::GetKeyDown(const std::string& key) const {
    return std::find(keysThisFrame_.begin(), keysThisFrame_.end(), key) != keysThisFrame_.end();
}

// Lower Order is asked first, and equal ones keep the order they were added in. Order is read only
// while sorting here, so a later change has no effect until the next add. The pointers are not
// owned: remove a raycaster before it is destroyed.
void Input::AddRaycaster(PointerRaycaster* r) {
    raycasters_.push_back(r);
    std::stable_sort(raycasters_.begin(), raycasters_.end(),
                     [](PointerRaycaster* a, PointerRaycaster* b) { return a->Order() < b->Order(); });
}

void Input::RemoveRaycaster(PointerRaycaster* r) {
    raycasters_.erase(std::remove(raycasters_.begin(), raycasters_.end(), r), raycasters_.end());
}

// The first raycaster to hit an object wins, whatever the distance; hits from different raycasters
// are not compared.
std::optional<PointerHit> Input::RaycastAll(Vec2 p) {
    for (PointerRaycaster* r : raycasters_)
        if (auto hit = r->Raycast(p); hit && hit->object) return hit;
    return std::nullopt;
}

// Locators get the first say; the main camera's projection of the object's position is the
// fallback, and z must be positive to rule out points behind the camera.
std::optional<Vec2> Input::ScreenPointOf(SceneObject& obj) const {
    for (auto& l : locators_)
        if (auto p = l(obj)) return p;
    if (Camera* cam = Camera::main(app_)) {
        Vec3 s = cam->WorldToScreenPoint(obj.transform().position());
        if (s.z > 0) return Vec2{s.x, s.y};
    }
    return std::nullopt;
}

// A valid script replaces the current one and starts at its first step; on bad input the current
// one stays as it is.
bool Input::LoadScript(const std::string& jsonText) {
    auto j = ParseJson(jsonText);
    if (!j || !j->is_object() || !j->contains("steps") || !(*j)["steps"].is_array()) {
        app_.log.Error("Script: expected { \"steps\": [ ... ] }");
        return false;
    }
    script_ = std::make_unique<InputScript>(app_, *this, (*j)["steps"]);
    return true;
}

bool Input::scriptRunning() const {
    return script_ && script_->running();
}
bool Input::scriptFailed() const {
    return script_ && script_->failed();
}

namespace {
// Climbs from the hit object through its parents to the nearest one with a live, enabled component
// that wants the pointer, so a press on a child can reach its parent's handler.
SceneObject* HandlerOf(SceneObject* hit) {
    for (SceneObject* o = hit; o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr)
        for (auto& c : o->components())
            if (c->IsAlive() && c->WantsPointer() && c->isActiveAndEnabled()) return o;
    return nullptr;
}

// Works on a copied list of components, so handlers may change the object's own list. The
// conditions are tested just before each call, so a component disabled by an earlier handler is
// skipped.
template <class Fn>
void SendTo(SceneObject* obj, Fn fn) {
    if (!obj) return;
    Ref<SceneObject> keep(obj);
    auto comps = obj->GetComponents<Component>();
    std::vector<Ref<Component>> refs(comps.begin(), comps.end());
    for (auto& r : refs)
        if (r && r->WantsPointer() && r->isActiveAndEnabled()) fn(*r);
}
}  // namespace

void Input::BeginFrame() {
    if (script_) script_->Tick();
    keysThisFrame_ = std::move(keysPending_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    keysPending_.clear();
    lastPosition_ = position_;
    position_ = rawPosition_;
    bool wasHeld = held_;
    held_ = rawPressed_;
    down_ = held_ && !wasHeld;
    up_ = !held_ && wasHeld;
    pressUnseen_ = false;
    // Finishes a tap that fell between two frames: this frame saw held_ and down_, and clearing
    // rawPressed_ now makes the next one see up_.
    if (releaseLater_) rawPressed_ = releaseLater_ = false;
    Route();
}

void Input::Route() {
    data_.position = position_;
    data_.delta = position_ - lastPosition_;
    if (down_) {
        // Starts each press with fresh data, so the position set above has to be filled in again.
        data_ = PointerEventData{};
        data_.position = data_.pressPosition = position_;
        pressTarget_.reset();
        if (auto hit = RaycastAll(position_)) {
            SceneObject* target = HandlerOf(hit->object);
            data_.hasWorldHit = hit->world;
            data_.worldPosition = hit->worldPosition;
            data_.worldNormal = hit->worldNormal;
            data_.distance = hit->distance;
            if (target) {
                pressTarget_ = Ref<SceneObject>(target);
                data_.pointerPress = pressTarget_;
                SendTo(target, [&](Component& c) { c.OnPointerDown(data_); });
            }
        }
        return;
    }
    // Sent every held frame after the press, moved or not, and even once the pointer has left the
    // target.
    if (held_ && pressTarget_) {
        SendTo(pressTarget_.get(), [&](Component& c) { c.OnDrag(data_); });
        return;
    }
    if (up_) {
        SceneObject* target = pressTarget_.get();
        pressTarget_.reset();
        // A press that found no handler ends without an up or a click, wherever it is released.
        if (!target) return;
        SendTo(target, [&](Component& c) { c.OnPointerUp(data_); });
        // Up comes before click, and a click needs the release point to resolve to the same
        // handler that took the press.
        if (auto hit = RaycastAll(position_); hit && HandlerOf(hit->object) == target)
            SendTo(target, [&](Component& c) { c.OnPointerClick(data_); });
    }
}

}  // namespace eng

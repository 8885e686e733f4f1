/*
 * Runs the state machine and turns keyframes into writes on transforms and colours. Update
 * advances time_ in the current state, lets CheckTransitions change state, then has Apply sample
 * the clips and store the results. Enter is the one place that sets current_ and restarts time_,
 * so Play, Start and transitions all go through it. States are looked up by name on each use, and
 * a name that is not found leaves the objects as they were.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/Registry.h"
#include "engine/tween/Tweens.h"

namespace eng {

void AnimKey::Describe(Fields<AnimKey>& f) {
    f("time", &AnimKey::time)("value", &AnimKey::value);
}
void AnimClip::Describe(Fields<AnimClip>& f) {
    f("target", &AnimClip::target)("property", &AnimClip::property)("keys", &AnimClip::keys);
}
void AnimState::Describe(Fields<AnimState>& f) {
    f("name", &AnimState::name)("clips", &AnimState::clips)("loop", &AnimState::loop)("speed",
                                                                                      &AnimState::speed);
}
void AnimParameter::Describe(Fields<AnimParameter>& f) {
    f("name", &AnimParameter::name)("value", &AnimParameter::value);
}
void AnimTransition::Describe(Fields<AnimTransition>& f) {
    f("from", &AnimTransition::from)("to", &AnimTransition::to)("param", &AnimTransition::param)(
        "value", &AnimTransition::value);
}
void Animator::Describe(Fields<Animator>& f) {
    f("states", &Animator::states)("parameters", &Animator::parameters)(
        "transitions", &Animator::transitions)("defaultState", &Animator::defaultState)(
        "unscaledTime", &Animator::unscaledTime);
    f.Method("PlayDefault", &Animator::PlayDefault);
}

namespace {
Vec4 ToVec4(const std::vector<float>& v, AnimProperty p) {
    // A component that is missing or not finite takes the default. A scale key of two numbers, 1.2
    // and 1.2, gets z = 1 rather than a flattened 0, and a colour of three numbers gets alpha 1.
    auto at = [&](size_t i, float d) { return i < v.size() && std::isfinite(v[i]) ? v[i] : d; };
    float d = p == AnimProperty::LocalScale || p == AnimProperty::Color ? 1.0f : 0.0f;
    return {at(0, d), at(1, d), at(2, d), at(3, p == AnimProperty::Color ? 1.0f : 0.0f)};
}
}  // namespace

Vec4 AnimClip::Sample(float t) const {
    // A clip without keys still yields a value, so Apply writes the defaults to its target:
    // position 0, scale 1.
    if (keys.empty()) return ToVec4({}, property);
    if (t <= keys.front().time) return ToVec4(keys.front().value, property);
    for (size_t i = 1; i < keys.size(); ++i) {
        // The first key at or after t ends the segment. Where two keys share a time, that exact
        // time reads the earlier one and later times start from the other, which makes a step.
        if (t > keys[i].time) continue;
        const AnimKey& a = keys[i - 1];
        const AnimKey& b = keys[i];
        float span = b.time - a.time;
        // With keys at 0 and 0.5 holding 1 and 1.2, t = 0.125 gives u = 0.25 and the result 1.05.
        float u = span > 0 ? (t - a.time) / span : 1;
        Vec4 va = ToVec4(a.value, property), vb = ToVec4(b.value, property);
        return {Lerp(va.x, vb.x, u), Lerp(va.y, vb.y, u), Lerp(va.z, vb.z, u), Lerp(va.w, vb.w, u)};
    }
    return ToVec4(keys.back().value, property);
}

// The longest clip sets the length; shorter ones hold their last key until then.
float AnimState::Length() const {
    float l = 0;
    for (const AnimClip& c : clips) l = std::max(l, c.Length());
    return l;
}

// The first state with the name wins. The pointer goes into states, so it must not be kept across
// a change to that vector.
const AnimState* Animator::Find(const std::string& name) const {
    for (const AnimState& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

void Animator::Enter(const std::string& name) {
    current_ = name;
    time_ = 0;
    // Applied at once so the first pose shows without waiting for the next Update.
    Apply();
}

void Animator::PlayDefault() {
    if (!defaultState.empty())
        Play(defaultState);
    else if (!states.empty())
        Play(states.front().name);
}

void Animator::Play(const std::string& state) {
    if (!Find(state)) {
        LogWarning("Animator on " + object().Path() + ": no state \"" + state + "\"");
        return;
    }
    Enter(state);
}

void Animator::SetBool(const std::string& name, bool value) {
    auto it = std::find_if(parameters.begin(), parameters.end(), [&](auto& p) { return p.name == name; });
    if (it == parameters.end())
        parameters.push_back({name, value});
    else
        it->value = value;
    CheckTransitions();
}

bool Animator::GetBool(const std::string& name) const {
    for (const AnimParameter& p : parameters)
        if (p.name == name) return p.value;
    // An unknown parameter reads as false, so a transition waiting for false can fire before
    // anyone sets it.
    return false;
}

bool Animator::IsPlaying() const {
    const AnimState* s = Find(current_);
    return s && (s->loop || time_ < s->Length());
}

void Animator::CheckTransitions() {
    // One transition per check, so a cycle of transitions cannot spin.
    for (const AnimTransition& t : transitions) {
        bool fromOk = t.from.empty() || t.from == "Any" || t.from == current_;
        // List order is priority. Refusing the current state as the target keeps an "Any"
        // transition, whose parameter stays set, from re-entering its state every frame and
        // holding time_ at 0.
        if (fromOk && t.to != current_ && GetBool(t.param) == t.value && Find(t.to)) {
            Enter(t.to);
            return;
        }
    }
}

void Animator::Start() {
    // A state chosen by Play before Start is kept.
    if (current_.empty()) {
        const std::string& first =
            !defaultState.empty() ? defaultState : (states.empty() ? current_ : states[0].name);
        if (Find(first)) Enter(first);
    }
    CheckTransitions();
}

void Animator::Update() {
    const AnimState* s = Find(current_);
    if (!s) return;
    float dt = unscaledTime ? app().time.unscaledDeltaTime : app().time.deltaTime;
    time_ += dt * s->speed;
    float len = s->Length();
    // At length 0.5, a time of 0.6 wraps to 0.1. The length check avoids fmod by zero, which gives
    // NaN. Without looping, time_ runs on past the end and Sample holds the last key.
    if (s->loop && len > 0) time_ = std::fmod(time_, len);
    CheckTransitions();
    // Apply finds the state again, because the check above may have replaced the one in s.
    Apply();
}

void Animator::Apply() {
    const AnimState* s = Find(current_);
    if (!s) return;
    // Clips run in order, so a later one overwrites an earlier one on the same target and
    // property.
    for (const AnimClip& c : s->clips) {
        Transform* t = c.target.empty() ? &transform() : transform().Find(c.target);
        if (!t) continue;
        Vec4 v = c.Sample(time_);
        switch (c.property) {
            case AnimProperty::LocalPosition:
                t->localPosition = v.xyz();
                break;
            case AnimProperty::LocalScale:
                t->localScale = v.xyz();
                break;
            case AnimProperty::LocalEuler:
                t->SetLocalEulerAngles(v.xyz());
                break;
            case AnimProperty::Color:
                // Only the first Colorable component on the target is coloured.
                for (auto& comp : t->object().components())
                    if (auto* col = dynamic_cast<Colorable*>(comp.get())) {
                        col->SetColor(Color{v.x, v.y, v.z, v.w});
                        break;
                    }
                break;
        }
    }
}

void RegisterAnimComponents(ComponentRegistry& registry) {
    registry.Add<Animator>("Animator");
}

}  // namespace eng

#pragma once
// Animator: a minimal state machine of named states, each playing keyframed clips on the object
// or its descendants (localPosition, localScale, localEuler, colour of a Colorable component),
// once or looping. Bool parameters drive transitions {from, to, param, value}; from "" or "Any"
// matches every state. Play(state) jumps to a state from its start.
//
//   { "type": "Animator", "defaultState": "Idle",
//     "states": [ { "name": "Run", "loop": true, "clips": [
//         { "target": "Knob", "property": "LocalScale", "keys": [ {"time": 0, "value": [1,1,1]},
//                                                                {"time": 0.5, "value": [1.2,1.2,1]} ] } ] }
//                                                                ],
//     "parameters": [ { "name": "isRunning" } ],
//     "transitions": [ { "from": "Idle", "to": "Run", "param": "isRunning", "value": true } ] }

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Registry.h"

namespace eng {

enum class AnimProperty { LocalPosition, LocalScale, LocalEuler, Color };

struct AnimKey {
    float time = 0;
    std::vector<float> value;  ///< 3 numbers for vectors, 3 or 4 for colours
    static void Describe(Fields<AnimKey>& f);
};

struct AnimClip {
    std::string target;  ///< path below the Animator's object; "" = the object itself
    AnimProperty property = AnimProperty::LocalPosition;
    std::vector<AnimKey> keys;  ///< in time order
    static void Describe(Fields<AnimClip>& f);
    /// Linear interpolation of the keys at `t` (held before the first and after the last).
    Vec4 Sample(float t) const;
    float Length() const { return keys.empty() ? 0 : keys.back().time; }
};

struct AnimState {
    std::string name;
    std::vector<AnimClip> clips;
    bool loop = false;
    float speed = 1;
    static void Describe(Fields<AnimState>& f);
    float Length() const;
};

struct AnimParameter {
    std::string name;
    bool value = false;
    static void Describe(Fields<AnimParameter>& f);
};

struct AnimTransition {
    std::string from, to, param;
    bool value = true;
    static void Describe(Fields<AnimTransition>& f);
};

class Animator : public Component {
public:
    std::vector<AnimState> states;
    std::vector<AnimParameter> parameters;
    std::vector<AnimTransition> transitions;
    std::string defaultState;  ///< "" = the first state
    bool unscaledTime = false;

    static void Describe(Fields<Animator>& f);

    /// Enter `state` from its start (also when it is the current one); unknown names are logged.
    void Play(const std::string& state);
    /// Play the default state (bindable from authoring data as "PlayDefault").
    void PlayDefault();
    /// Set a bool parameter (created when unknown) and take any transition it enables now.
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    const std::string& currentState() const { return current_; }
    /// Seconds into the current state.
    float stateTime() const { return time_; }
    /// False once a non-looping state has reached its end.
    bool IsPlaying() const;

    void Start() override;
    void Update() override;

private:
    const AnimState* Find(const std::string& name) const;
    void Enter(const std::string& name);
    void CheckTransitions();
    void Apply();
    std::string current_;
    float time_ = 0;
};

/// Register Animator.
void RegisterAnimComponents(ComponentRegistry& registry);

}  // namespace eng

ENG_ENUM_NAMES(eng::AnimProperty, {eng::AnimProperty::LocalPosition, "LocalPosition"},
               {eng::AnimProperty::LocalScale, "LocalScale"}, {eng::AnimProperty::LocalEuler, "LocalEuler"},
               {eng::AnimProperty::Color, "Color"});

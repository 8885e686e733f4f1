#pragma once
// Tweens: timed changes of a value, updated once per frame after the routines. Every tween has a
// duration, an ease (default OutQuad), an optional delay, loops (Restart, Yoyo or Incremental;
// -1 = forever), an optional string id for Restart/Pause/Play/Kill by id, update and completion
// actions, and runs on game time unless SetUpdate(true) puts it on real time.
// A tween bound to a target (a Transform, a fadeable UI element...) dies silently once the target
// is destroyed. Leftover time at the end of a loop or delay carries into the next step, and tweens
// started from a completion action inherit the time their predecessor overshot, so chains do not
// drift.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {

class App;
class Transform;
template <class T>
class Fields;

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuint,
    OutQuint,
    InBack,
    OutBack,
    OutElastic,
    OutBounce,
    Curve
};
enum class LoopType { Restart, Yoyo, Incremental };

/// Ease value for t in [0, 1]; every ease maps 0 to 0 and 1 to 1.
float Evaluate(Ease ease, float t);

/// An authored curve: keyframes (time, value, in/out tangents), evaluated with Hermite segments.
struct AnimationCurve {
    struct Key {
        float time = 0, value = 0, inTangent = 0, outTangent = 0;
        static void Describe(Fields<Key>& f);
    };
    std::vector<Key> keys;
    float Evaluate(float t) const;
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static void Describe(Fields<AnimationCurve>& f);
};

/// Targets that UI elements implement so that fades, colour and fill tweens can drive them.
class Fadeable {
public:
    virtual ~Fadeable() = default;
    virtual float GetAlpha() const = 0;
    virtual void SetAlpha(float a) = 0;
};
class Colorable {
public:
    virtual ~Colorable() = default;
    virtual Color GetColor() const = 0;
    virtual void SetColor(Color c) = 0;
};
class Fillable {
public:
    virtual ~Fillable() = default;
    virtual float GetFillAmount() const = 0;
    virtual void SetFillAmount(float f) = 0;
};

class Tweens;
struct TweenRecord;

/// Weak handle to a tween; every call is a no-op once the tween is gone.
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(Tweens* owner, uint64_t serial) : owner_(owner), serial_(serial) {}

    TweenHandle& SetEase(Ease e);
    TweenHandle& SetEase(AnimationCurve curve);
    TweenHandle& SetDelay(float seconds);
    /// loops: total number of plays; -1 forever.
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
    TweenHandle& SetId(std::string id);
    /// true: real time (runs while timeScale is 0).
    TweenHandle& SetUpdate(bool unscaledTime);
    /// Treat the end value as an offset from the start value.
    TweenHandle& SetRelative(bool relative = true);
    TweenHandle& OnUpdate(std::function<void()> fn);
    TweenHandle& OnComplete(std::function<void()> fn);
    /// Tie the tween's life to `guard` (it dies silently when the guard is destroyed).
    TweenHandle& SetLink(const Object& guard);

    void Kill(bool complete = false);
    void Pause();
    void Play();
    /// Back to the start value and play again, delay included.
    void Restart();
    void Complete();
    bool IsActive() const;
    bool IsPlaying() const;
    /// Elapsed time of the current loop, seconds.
    float Elapsed() const;
    uint64_t serial() const { return serial_; }

private:
    TweenRecord* Get() const;
    Tweens* owner_ = nullptr;
    uint64_t serial_ = 0;
};

/// Value tween's apply function: called with the eased fraction and the number of completed
/// loops (for incremental loops); `begin` is called once when the tween first plays (after the
/// delay) to capture start values.
struct TweenDriver {
    std::function<void()> begin;
    std::function<void(float eased, int loopIndex)> apply;
};

class Tweens {
public:
    // One per App; the App is not kept: tweens advance on the deltas that Update is given.
    explicit Tweens(App& app);
    ~Tweens();
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // Transforms.
    TweenHandle Move(Transform& t, Vec3 to, float duration);
    TweenHandle MoveX(Transform& t, float to, float duration);
    TweenHandle MoveY(Transform& t, float to, float duration);
    TweenHandle MoveZ(Transform& t, float to, float duration);
    TweenHandle LocalMove(Transform& t, Vec3 to, float duration);
    TweenHandle LocalMoveX(Transform& t, float to, float duration);
    TweenHandle LocalMoveY(Transform& t, float to, float duration);
    TweenHandle LocalMoveZ(Transform& t, float to, float duration);
    TweenHandle Scale(Transform& t, float to, float duration);
    TweenHandle Scale(Transform& t, Vec3 to, float duration);
    /// Local rotation to Euler degrees; interpolates the angles (so 0 -> 360 turns once).
    TweenHandle LocalRotate(Transform& t, Vec3 toEuler, float duration);
    TweenHandle Rotate(Transform& t, Vec3 toEuler, float duration);
    TweenHandle LocalRotateQuaternion(Transform& t, Quat to, float duration);
    /// Scale punch: oscillates around the start scale `vibrato` times, elasticity 0..1 controls
    /// how far it swings back past the start, and ends exactly at the start scale.
    TweenHandle PunchScale(Transform& t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
    TweenHandle PunchPosition(Transform& t, Vec3 punch, float duration, int vibrato = 10,
                              float elasticity = 1);

    // UI and colour targets (the target must also be an Object, e.g. a component).
    template <class T>
    TweenHandle Fade(T& target, float to, float duration) {
        return FadeImpl(static_cast<Fadeable&>(target), static_cast<const Object&>(target), to, duration);
    }
    template <class T>
    TweenHandle ColorTo(T& target, Color to, float duration) {
        return ColorImpl(static_cast<Colorable&>(target), static_cast<const Object&>(target), to, duration);
    }
    template <class T>
    TweenHandle FillAmount(T& target, float to, float duration) {
        return FillImpl(static_cast<Fillable&>(target), static_cast<const Object&>(target), to, duration);
    }

    // Values.
    TweenHandle Float(float from, float to, float duration, std::function<void(float)> onValue);
    TweenHandle Double(double from, double to, float duration, std::function<void(double)> onValue);
    /// Generic tween driven by your own apply function.
    TweenHandle Custom(float duration, TweenDriver driver);

    /// Call `fn` after `delay` seconds of game time, or real time with `realTime`.
    TweenHandle DelayedCall(float delay, std::function<void()> fn, bool realTime);

    // By id.
    int Kill(const std::string& id, bool complete = false);
    int KillTarget(const Object& guard);
    int Restart(const std::string& id);
    int Pause(const std::string& id);
    int Play(const std::string& id);
    int Complete(const std::string& id);
    bool IsTweening(const std::string& id) const;
    void KillAll();
    size_t Count() const;

    /// The tween phase of the frame.
    void Update(float gameDelta, float realDelta);

private:
    friend class TweenHandle;
    TweenHandle Add(float duration, TweenDriver driver, const Object* guard);
    TweenHandle FadeImpl(Fadeable& f, const Object& guard, float to, float duration);
    TweenHandle ColorImpl(Colorable& c, const Object& guard, Color to, float duration);
    TweenHandle FillImpl(Fillable& f, const Object& guard, float to, float duration);
    TweenHandle Punch(Transform& t, Vec3 punch, float duration, int vibrato, float elasticity, bool scale);
    TweenRecord* Find(uint64_t serial) const;
    void Step(TweenRecord& r, double dt);
    void Finish(TweenRecord& r, double leftover);
    void Sweep();

    std::vector<std::unique_ptr<TweenRecord>> tweens_;
    uint64_t nextSerial_ = 1;
    double inheritedLeftover_ = 0;  // set while a completion action runs
    size_t carrying_ = 0;           // records whose pendingCarry is still to run
    bool updating_ = false;
};

}  // namespace eng

/*
 * Animates values over time: each factory wraps a getter and setter in a driver, stores it in a
 * record and returns a handle that finds the record again by serial number. Update steps the
 * records once per frame through delay, begin, eased apply and loops, and Finish applies the end
 * value and runs the completion action. Time left over when a tween ends is passed to tweens
 * started by that action, which Update then steps in the same call. Ended records are only marked
 * dead, and Sweep removes them once no step is using them.
 */
#include "engine/tween/Tweens.h"

#include <cmath>

#include "engine/core/App.h"
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"

namespace eng {

// ---------------------------------------------------------------- eases and curves

float Evaluate(Ease ease, float t) {
    // Clamping first makes both ends exact for the eases whose formula only comes close.
    // OutElastic, for example, would give about 1.0005 at t = 1.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // c3 = c1 + 1 makes the back eases meet their ends, since c3 - c1 = 1. Between the ends they
    // leave the 0..1 range: InBack is about -0.046 at t = 0.2.
    constexpr float c1 = 1.70158f, c3 = c1 + 1, c4 = 2 * std::numbers::pi_v<float> / 3;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            // Both halves give 0.5 at t = 0.5, so the join has no jump.
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint:
            return 1 + std::pow(t - 1, 5.0f);
        case Ease::InBack:
            return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: {
            float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
        case Ease::OutElastic:
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        case Ease::OutBounce: {
            // Four parabolas of the same steepness, each shifted to its own centre. The added
            // constants make neighbours meet at 1: the second arc is centred on 1.5 / 2.75,
            // bottoms at 0.75 and gains 0.25 by its edges.
            constexpr float n1 = 7.5625f, d1 = 2.75f;
            if (t < 1 / d1) return n1 * t * t;
            if (t < 2 / d1) {
                t -= 1.5f / d1;
                return n1 * t * t + 0.75f;
            }
            if (t < 2.5f / d1) {
                t -= 2.25f / d1;
                return n1 * t * t + 0.9375f;
            }
            t -= 2.625f / d1;
            return n1 * t * t + 0.984375f;
        }
        case Ease::Curve:
            return t;  // resolved by the tween's own curve
    }
    return t;
}

void AnimationCurve::Key::Describe(Fields<Key>& f) {
    f("time", &Key::time)("value", &Key::value)("inTangent", &Key::inTangent)("outTangent", &Key::outTangent);
}

void AnimationCurve::Describe(Fields<AnimationCurve>& f) {
    f("keys", &AnimationCurve::keys);
}

// Cubic Hermite interpolation between the two keys around t, holding the first or last value
// outside their range. Keys must be in ascending time order, because the search takes the first
// pair whose end is not before t.
float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Two keys at the same time make a jump: exactly at that time the earlier key's value is
    // returned, and just after it the curve continues from the later one.
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const Key& a = keys[i];
        const Key& b = keys[i + 1];
        if (t > b.time) continue;
        float dt = b.time - a.time;
        if (dt <= 0) return b.value;
        float s = (t - a.time) / dt, s2 = s * s, s3 = s2 * s;
        float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
        // Tangents are slopes per unit of time, so they are scaled by dt to fit s, which runs
        // 0..1. Keys (0, 0) and (2, 4) with slopes of 2 give 0.5 + 2 - 0.5 = 2 at t = 1.
        return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
    }
    return keys.back().value;
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // With both tangents equal to the chord's slope the Hermite form becomes a straight line.
    // Equal times would divide by zero, so they get a flat slope.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return AnimationCurve{{{t0, v0, slope, slope}, {t1, v1, slope, slope}}};
}

// ---------------------------------------------------------------- records

struct TweenRecord {
    uint64_t serial = 0;
    std::string id;
    float duration = 0;
    float delay = 0;
    Ease ease = Ease::OutQuad;  // the default ease
    AnimationCurve curve;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool relative = false;
    // Separates a tween that never had a guard from one whose guard is gone; the pointer alone
    // could not tell them apart.
    bool hasGuard = false;
    std::shared_ptr<detail::Anchor> guard;
    TweenDriver driver;
    std::function<void()> onUpdate, onComplete;
    // delayElapsed stops at delay. elapsed counts only the time inside the current loop, so it
    // falls back at each loop's end.
    double delayElapsed = 0, elapsed = 0;
    // Time inherited from the tween whose completion started this one. While it is above 0 the
    // record is counted in carrying_, and the two must change together.
    double pendingCarry = 0;
    int completedLoops = 0;
    // begun guards driver.begin so that it runs once, even across Restart. dead is final: lookups
    // skip the record from then on, though its memory stays until the next Sweep.
    bool begun = false, playing = true, dead = false;

    bool GuardGone() const { return hasGuard && (!guard || !guard->target); }
    float Shape(float frac) const {
        return ease == Ease::Curve ? curve.Evaluate(frac) : Evaluate(ease, frac);
    }
    // Odd yoyo loops mirror the fraction before easing, so the motion is retraced exactly: 0.25
    // into loop 1 shows Shape(0.75). The driver receives a nonzero loop index only for
    // Incremental.
    void ApplyAt(float frac, int loopIndex) {
        if (!driver.apply) return;
        bool backward = loopType == LoopType::Yoyo && (loopIndex % 2 == 1);
        float f = backward ? 1 - frac : frac;
        driver.apply(Shape(f), loopType == LoopType::Incremental ? loopIndex : 0);
    }
};

// Looks the record up on each call instead of keeping a pointer, so a handle may outlive its
// tween: setters then do nothing and queries return false or 0.
TweenRecord* TweenHandle::Get() const {
    return owner_ ? owner_->Find(serial_) : nullptr;
}

TweenHandle& TweenHandle::SetEase(Ease e) {
    if (auto* r = Get()) r->ease = e;
    return *this;
}
TweenHandle& TweenHandle::SetEase(AnimationCurve curve) {
    if (auto* r = Get()) {
        r->ease = Ease::Curve;
        r->curve = std::move(curve);
    }
    return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (auto* r = Get()) r->delay = seconds > 0 ? seconds : 0;
    return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (auto* r = Get()) {
        // Any negative count becomes -1, which Step and Finish treat as endless; 0 is raised to a
        // single loop.
        r->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
        r->loopType = type;
    }
    return *this;
}
TweenHandle& TweenHandle::SetId(std::string id) {
    if (auto* r = Get()) r->id = std::move(id);
    return *this;
}
TweenHandle& TweenHandle::SetUpdate(bool unscaledTime) {
    if (auto* r = Get()) r->unscaled = unscaledTime;
    return *this;
}
TweenHandle& TweenHandle::SetRelative(bool relative) {
    // Read when the tween begins, so a later change has no effect. Only drivers built by
    // ENG_TWEEN_LERP look at it; rotations, punches and the plain value tweens ignore it.
    if (auto* r = Get()) r->relative = relative;
    return *this;
}
TweenHandle& TweenHandle::OnUpdate(std::function<void()> fn) {
    if (auto* r = Get()) r->onUpdate = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
    // Runs at most once, on a natural end, Complete or Kill(true). A plain Kill, or the loss of
    // the guard, drops it.
    if (auto* r = Get()) r->onComplete = std::move(fn);
    return *this;
}
// A record holds one guard, so this replaces the one set by the factory.
TweenHandle& TweenHandle::SetLink(const Object& guard) {
    if (auto* r = Get()) {
        r->hasGuard = true;
        r->guard = guard.Anchor();
    }
    return *this;
}

// Without complete the target stays at its current value. The record is not erased here, since
// this may be called from a callback of the very tween being stepped.
void TweenHandle::Kill(bool complete) {
    if (auto* r = Get()) {
        if (complete) owner_->Finish(*r, 0);
        r->dead = true;
    }
}
void TweenHandle::Pause() {
    if (auto* r = Get()) r->playing = false;
}
void TweenHandle::Play() {
    if (auto* r = Get()) r->playing = true;
}
void TweenHandle::Restart() {
    if (auto* r = Get()) {
        r->delayElapsed = 0;
        r->elapsed = 0;
        r->completedLoops = 0;
        r->playing = true;
        // begin is not run again, so the tween replays from the start value first captured. A
        // tween that has not begun has no start value to apply yet.
        if (r->begun) r->ApplyAt(0, 0);
    }
}
void TweenHandle::Complete() {
    if (auto* r = Get()) owner_->Finish(*r, 0);
}
bool TweenHandle::IsActive() const {
    return Get() != nullptr;
}
bool TweenHandle::IsPlaying() const {
    auto* r = Get();
    return r && r->playing;
}
// Time within the current loop, without the delay.
float TweenHandle::Elapsed() const {
    auto* r = Get();
    return r ? static_cast<float>(r->elapsed) : 0;
}

// ---------------------------------------------------------------- manager

Tweens::Tweens(App&) {}
// Defined here because destroying the owned records needs the complete TweenRecord type, which
// only this file has.
Tweens::~Tweens() = default;

TweenRecord* Tweens::Find(uint64_t serial) const {
    for (auto& r : tweens_)
        if (r->serial == serial && !r->dead) return r.get();
    return nullptr;
}

// Only queues the tween; the driver first runs in a later step. That lets the caller chain setters
// such as SetDelay on the returned handle before they matter.
TweenHandle Tweens::Add(float duration, TweenDriver driver, const Object* guard) {
    auto r = std::make_unique<TweenRecord>();
    r->serial = nextSerial_++;
    r->duration = duration > 0 ? duration : 0;
    r->driver = std::move(driver);
    if (guard) {
        r->hasGuard = true;
        r->guard = guard->Anchor();
    }
    // inheritedLeftover_ is above 0 only while a completion action runs for a tween that overshot
    // its end. A tween created there takes over that time.
    if (updating_ && inheritedLeftover_ > 0) {
        r->pendingCarry = inheritedLeftover_;
        ++carrying_;
    }
    TweenHandle h(this, r->serial);
    tweens_.push_back(std::move(r));
    return h;
}

// Jumps to the final state and runs the completion action; leftover is the time by which the tween
// overran, 0 when it is ended by hand.
void Tweens::Finish(TweenRecord& r, double leftover) {
    if (r.dead) return;
    if (!r.GuardGone()) {
        // A tween completed during its delay has not read its start value, and apply needs it.
        if (!r.begun && r.driver.begin) {
            r.begun = true;
            r.driver.begin();
        }
        // Endless tweens end on the loop they are in, others on their last one. A yoyo of 2 loops
        // therefore ends at index 1, played backward, which is the start value.
        int last = r.loops < 0 ? r.completedLoops : r.loops - 1;
        r.ApplyAt(1, last);
    }
    // Marked before the action runs, so killing or completing the same tween from inside it finds
    // nothing and cannot recurse.
    r.dead = true;
    // The guard is tested again because begin or apply may have destroyed the object.
    if (r.GuardGone()) return;
    if (r.onComplete) {
        // Saved and restored because an action may complete another tween, which nests this code.
        // Setting updating_ also keeps KillAll from sweeping r away while its action runs.
        double saved = inheritedLeftover_;
        bool savedUpdating = updating_;
        inheritedLeftover_ = leftover;
        updating_ = true;
        auto fn = std::move(r.onComplete);
        fn();
        inheritedLeftover_ = saved;
        updating_ = savedUpdating;
    }
}

// Advances one record by dt. Reaching the end goes through Finish, so natural and forced
// completion share one path.
void Tweens::Step(TweenRecord& r, double dt) {
    if (r.dead || !r.playing) return;
    if (r.GuardGone()) {
        r.dead = true;
        return;
    }
    double t = dt;
    if (r.delayElapsed < r.delay) {
        r.delayElapsed += t;
        if (r.delayElapsed < r.delay) return;
        // Only the time beyond the delay counts as motion: a delay of 0.5 reached with 0.51 leaves
        // 0.01 to play in this step.
        t = r.delayElapsed - r.delay;
        r.delayElapsed = r.delay;
    }
    if (!r.begun) {
        r.begun = true;
        if (r.driver.begin) r.driver.begin();
        // begin runs outside code that may destroy the guard, so this is checked before anything
        // is applied.
        if (r.GuardGone()) {
            r.dead = true;
            return;
        }
    }
    r.elapsed += t;
    // One step may cross several loops: a duration of 0.1 stepped by 0.25 ends two loops and
    // stands halfway through the third. The cap bounds the work of one step, and time still
    // unplayed stays in elapsed for the next.
    for (int guardLoops = 0; guardLoops < 10000; ++guardLoops) {
        if (r.duration > 0 && r.elapsed < r.duration) {
            r.ApplyAt(static_cast<float>(r.elapsed / r.duration), r.completedLoops);
            if (r.onUpdate) r.onUpdate();
            return;
        }
        // This loop is complete.
        double leftover = r.duration > 0 ? r.elapsed - r.duration : r.elapsed;
        // The exact end is applied for each loop crossed, even when the step also goes on into the
        // next one.
        r.ApplyAt(1, r.completedLoops);
        ++r.completedLoops;
        if (r.loops >= 0 && r.completedLoops >= r.loops) {
            // If this callback kills the tween, Finish returns at once and the completion action
            // does not run.
            if (r.onUpdate) r.onUpdate();
            r.completedLoops = r.loops - 1;  // Finish applies the last loop's end again
            Finish(r, leftover);
            return;
        }
        r.elapsed = leftover;
        if (r.duration <= 0) {
            // Zero-length loops: one per frame rather than spinning.
            r.elapsed = 0;
            if (r.onUpdate) r.onUpdate();
            return;
        }
    }
}

void Tweens::Update(float gameDelta, float realDelta) {
    updating_ = true;
    // One walk over the records in the usual frame: the carry rounds run only when a completion
    // started a tween with time to carry, and the sweep only when a tween ended. (A tween killed
    // from elsewhere in the frame is swept at the next; dead records are invisible till then.)
    bool ended = false;
    // Fixed before the walk, so tweens added by callbacks are not stepped with a full frame they
    // did not live through. Growth of the vector leaves r valid, as the vector holds pointers.
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        // Each record is its own allocation: ask for the next ones while this one steps.
        if (i + 4 < n) __builtin_prefetch(tweens_[i + 4].get());
        TweenRecord& r = *tweens_[i];
        if (r.pendingCarry > 0) continue;  // created by a completion in this pass: handled below
        Step(r, r.unscaled ? realDelta : gameDelta);
        ended = ended || r.dead;
    }
    // Tweens started from completion actions run the overshoot at once, so chains stay on time.
    for (int rounds = 0; rounds < 64 && carrying_ > 0; ++rounds) {
        bool any = false;
        // The size is read again on each turn, so a tween started during this walk is reached in
        // it too. With 0.1 carried into a tween of 0.04, its follow-up receives 0.06.
        for (size_t i = 0; i < tweens_.size(); ++i) {
            TweenRecord& r = *tweens_[i];
            if (r.pendingCarry <= 0) continue;
            double carry = r.pendingCarry;
            // Cleared before stepping, so the record counts as an ordinary one from here on.
            r.pendingCarry = 0;
            --carrying_;
            if (r.dead) {
                ended = true;
                continue;
            }
            any = true;
            Step(r, carry);
            ended = ended || r.dead;
        }
        if (!any) break;
    }
    updating_ = false;
    if (ended) Sweep();
}

// Compacts the live records in place, keeping their order. It frees dead records, so it must not
// run while a step or completion action still holds one.
void Tweens::Sweep() {
    size_t w = 0;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        if (tweens_[i]->dead) {
            // A tween killed before its carry was used still counts in carrying_, and leaving it
            // there would keep the carry rounds running for nothing.
            if (tweens_[i]->pendingCarry > 0) --carrying_;
            continue;
        }
        if (w != i) tweens_[w] = std::move(tweens_[i]);
        ++w;
    }
    tweens_.resize(w);
}

size_t Tweens::Count() const {
    size_t n = 0;
    // A tween whose guard is gone is not marked dead until its next step, so it is excluded here
    // explicitly.
    for (auto& r : tweens_) n += (!r->dead && !r->GuardGone()) ? 1 : 0;
    return n;
}

void Tweens::KillAll() {
    for (auto& r : tweens_) r->dead = true;
    // During an update the records are only marked, since the walk holds indices and references
    // into the list.
    if (!updating_) Sweep();
}

int Tweens::Kill(const std::string& id, bool complete) {
    int n = 0;
    // Walks by index because a completion action may add tweens, and the growing vector would
    // invalidate iterators.
    for (size_t i = 0; i < tweens_.size(); ++i) {
        TweenRecord& r = *tweens_[i];
        if (r.dead || r.id != id) continue;
        if (complete) Finish(r, 0);
        r.dead = true;
        ++n;
    }
    return n;
}

// Matches by shared anchor, whether the guard came from a factory or from SetLink. Values stay
// where they are and no completion action runs.
int Tweens::KillTarget(const Object& guard) {
    int n = 0;
    for (auto& r : tweens_)
        if (!r->dead && r->hasGuard && r->guard == guard.Anchor()) {
            r->dead = true;
            ++n;
        }
    return n;
}

int Tweens::Restart(const std::string& id) {
    int n = 0;
    for (auto& r : tweens_)
        if (!r->dead && r->id == id) {
            TweenHandle(this, r->serial).Restart();
            ++n;
        }
    return n;
}

int Tweens::Pause(const std::string& id) {
    int n = 0;
    for (auto& r : tweens_)
        if (!r->dead && r->id == id) {
            r->playing = false;
            ++n;
        }
    return n;
}

int Tweens::Play(const std::string& id) {
    int n = 0;
    for (auto& r : tweens_)
        if (!r->dead && r->id == id) {
            r->playing = true;
            ++n;
        }
    return n;
}

int Tweens::Complete(const std::string& id) {
    int n = 0;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        TweenRecord& r = *tweens_[i];
        if (r.dead || r.id != id) continue;
        Finish(r, 0);
        ++n;
    }
    return n;
}

// Paused tweens do not count; those still in their delay do.
bool Tweens::IsTweening(const std::string& id) const {
    for (auto& r : tweens_)
        if (!r->dead && r->id == id && r->playing) return true;
    return false;
}

// ---------------------------------------------------------------- typed tweens

namespace {

template <class V>
struct Span {
    V from{}, to{};
};

/// A driver that lerps V from the value read at start to `to` (or start + to when relative);
/// incremental loops shift both ends by (to - from) per loop.
template <class V, class Get, class Set>
TweenDriver LerpDriver(Get get, Set set, V to, const bool* relative) {
    // Shared because begin writes the span and apply reads it, and the two are separate closures.
    auto s = std::make_shared<Span<V>>();
    s->to = to;
    TweenDriver d;
    d.begin = [s, get, relative] {
        s->from = get();
        // Until begin runs, to holds the offset: from 2 with an offset of 3 becomes a target of 5.
        // A second run would add it again, which the begun flag prevents.
        if (*relative) s->to = s->from + s->to;
    };
    d.apply = [s, set](float e, int loop) {
        // from * (1 - e) + to * e is exact at both ends (from + (to - from) * e is not).
        V v = s->from * (1 - e) + s->to * e;
        // Loop 2 of an incremental 0 to 10 tween gives 5 + 20 = 25 at its midpoint.
        if (loop != 0) v = v + (s->to - s->from) * static_cast<float>(loop);
        set(v);
    };
    return d;
}

}  // namespace

// Relative flags live on the record; typed drivers read them through a pointer captured after
// the record exists.
#define ENG_TWEEN_LERP(HANDLE_EXPR_GUARD, V, GET, SET, TO, DURATION) \
    [&]() {                                                          \
        auto flag = std::make_shared<bool>(false);                   \
        TweenDriver d = LerpDriver<V>(GET, SET, TO, flag.get());     \
        auto begin = d.begin;                                        \
        uint64_t serial = nextSerial_;                               \
        d.begin = [this, flag, begin, serial] {                      \
            if (TweenRecord* r = Find(serial)) *flag = r->relative;  \
            begin();                                                 \
        };                                                           \
        return Add(DURATION, std::move(d), HANDLE_EXPR_GUARD);       \
    }()

// The start position is read when the tween begins, after any delay. The macro takes nextSerial_
// just before Add assigns it, so no other tween may be created between the two; its begin wrapper
// then finds the record and also keeps the flag alive for the driver.
TweenHandle Tweens::Move(Transform& t, Vec3 to, float duration) {
    Transform* p = &t;
    return ENG_TWEEN_LERP(
        &t, Vec3, [p] { return p->position(); }, [p](Vec3 v) { p->SetPosition(v); }, to, duration);
}

TweenHandle Tweens::LocalMove(Transform& t, Vec3 to, float duration) {
    Transform* p = &t;
    return ENG_TWEEN_LERP(
        &t, Vec3, [p] { return p->localPosition; }, [p](Vec3 v) { p->localPosition = v; }, to, duration);
}

// The setter reads the whole vector afresh and replaces one component, so tweens on different axes
// of one transform can run together. SETV must use the name cur, which the macro's lambda
// declares.
#define ENG_AXIS_TWEEN(NAME, GETV, SETV, AXIS)                         \
    TweenHandle Tweens::NAME(Transform& t, float to, float duration) { \
        Transform* p = &t;                                             \
        return ENG_TWEEN_LERP(                                         \
            &t, float, [p] { return (GETV).AXIS; },                    \
            [p](float v) {                                             \
                Vec3 cur = GETV;                                       \
                cur.AXIS = v;                                          \
                SETV;                                                  \
            },                                                         \
            to, duration);                                             \
    }

ENG_AXIS_TWEEN(MoveX, p->position(), p->SetPosition(cur), x)
ENG_AXIS_TWEEN(MoveY, p->position(), p->SetPosition(cur), y)
ENG_AXIS_TWEEN(MoveZ, p->position(), p->SetPosition(cur), z)
ENG_AXIS_TWEEN(LocalMoveX, p->localPosition, p->localPosition = cur, x)
ENG_AXIS_TWEEN(LocalMoveY, p->localPosition, p->localPosition = cur, y)
ENG_AXIS_TWEEN(LocalMoveZ, p->localPosition, p->localPosition = cur, z)

TweenHandle Tweens::Scale(Transform& t, float to, float duration) {
    return Scale(t, Vec3{to, to, to}, duration);
}

TweenHandle Tweens::Scale(Transform& t, Vec3 to, float duration) {
    Transform* p = &t;
    return ENG_TWEEN_LERP(
        &t, Vec3, [p] { return p->localScale; }, [p](Vec3 v) { p->localScale = v; }, to, duration);
}

// Interpolates from the rotation found at begin. The loop index is ignored, so Incremental replays
// the same turn as Restart does.
TweenHandle Tweens::LocalRotateQuaternion(Transform& t, Quat to, float duration) {
    Transform* p = &t;
    auto from = std::make_shared<Quat>();
    TweenDriver d;
    d.begin = [p, from] { *from = p->localRotation; };
    d.apply = [p, from, to](float e, int) { p->localRotation = Slerp(*from, to, e); };
    return Add(duration, std::move(d), &t);
}

TweenHandle Tweens::LocalRotate(Transform& t, Vec3 toEuler, float duration) {
    return LocalRotateQuaternion(t, Quat::Euler(toEuler), duration);
}

// World-space counterpart of LocalRotate: it reads and writes through rotation() and SetRotation.
TweenHandle Tweens::Rotate(Transform& t, Vec3 toEuler, float duration) {
    Transform* p = &t;
    Quat to = Quat::Euler(toEuler);
    auto from = std::make_shared<Quat>();
    TweenDriver d;
    d.begin = [p, from] { *from = p->rotation(); };
    d.apply = [p, from, to](float e, int) { p->SetRotation(Slerp(*from, to, e)); };
    return Add(duration, std::move(d), &t);
}

namespace {
// Decaying oscillation: 0 at both ends, `vibrato` half-waves; back-swings scaled by elasticity.
float PunchWave(float t, int vibrato, float elasticity) {
    if (t <= 0 || t >= 1) return 0;
    float waves = static_cast<float>(std::max(vibrato, 1));
    float s = std::sin(t * waves * std::numbers::pi_v<float>);
    // Elasticity 0 removes the back-swings and 1 keeps them whole. With vibrato 2 and elasticity
    // 0.5, t = 0.75 gives -1 * 0.5 * 0.25 = -0.125.
    if (s < 0) s *= std::clamp(elasticity, 0.0f, 1.0f);
    return s * (1 - t);
}
}  // namespace

TweenHandle Tweens::Punch(Transform& t, Vec3 punch, float duration, int vibrato, float elasticity,
                          bool scale) {
    Transform* p = &t;
    auto start = std::make_shared<Vec3>();
    TweenDriver d;
    d.begin = [p, start, scale] { *start = scale ? p->localScale : p->localPosition; };
    d.apply = [p, start, punch, vibrato, elasticity, scale](float e, int) {
        // Offsets the captured start instead of the current value, so nothing accumulates and the
        // wave's 0 at the end restores the start.
        Vec3 v = *start + punch * PunchWave(e, vibrato, elasticity);
        if (scale)
            p->localScale = v;
        else
            p->localPosition = v;
    };
    // The wave has its own shape and decay; the default OutQuad would crowd the swings toward the
    // beginning.
    return Add(duration, std::move(d), &t).SetEase(Ease::Linear);
}

TweenHandle Tweens::PunchScale(Transform& t, Vec3 punch, float duration, int vibrato, float elasticity) {
    return Punch(t, punch, duration, vibrato, elasticity, true);
}

TweenHandle Tweens::PunchPosition(Transform& t, Vec3 punch, float duration, int vibrato, float elasticity) {
    return Punch(t, punch, duration, vibrato, elasticity, false);
}

// The interface pointer is kept raw, so guard must be an object that lives no longer than f.
TweenHandle Tweens::FadeImpl(Fadeable& f, const Object& guard, float to, float duration) {
    Fadeable* p = &f;
    return ENG_TWEEN_LERP(
        &guard, float, [p] { return p->GetAlpha(); }, [p](float v) { p->SetAlpha(v); }, to, duration);
}

namespace {
// Supplies the three operators LerpDriver needs, per channel with alpha included. Nothing is
// clamped here, so overshooting eases can pass values outside the end colours.
struct ColorOps {
    Color c;
    ColorOps operator+(ColorOps o) const { return {{c.r + o.c.r, c.g + o.c.g, c.b + o.c.b, c.a + o.c.a}}; }
    ColorOps operator-(ColorOps o) const { return {{c.r - o.c.r, c.g - o.c.g, c.b - o.c.b, c.a - o.c.a}}; }
    ColorOps operator*(float s) const { return {{c.r * s, c.g * s, c.b * s, c.a * s}}; }
};
}  // namespace

TweenHandle Tweens::ColorImpl(Colorable& c, const Object& guard, Color to, float duration) {
    Colorable* p = &c;
    return ENG_TWEEN_LERP(
        &guard, ColorOps, [p] { return ColorOps{p->GetColor()}; }, [p](ColorOps v) { p->SetColor(v.c); },
        ColorOps{to}, duration);
}

TweenHandle Tweens::FillImpl(Fillable& f, const Object& guard, float to, float duration) {
    Fillable* p = &f;
    return ENG_TWEEN_LERP(
        &guard, float, [p] { return p->GetFillAmount(); }, [p](float v) { p->SetFillAmount(v); }, to,
        duration);
}

// Has no begin, as both ends are given, and no guard: whatever onValue captures must outlive the
// tween unless SetLink ties it to an object.
TweenHandle Tweens::Float(float from, float to, float duration, std::function<void(float)> onValue) {
    TweenDriver d;
    d.apply = [from, to, onValue = std::move(onValue)](float e, int loop) {
        float v = from * (1 - e) + to * e;
        if (loop != 0) v += (to - from) * static_cast<float>(loop);
        if (onValue) onValue(v);
    };
    return Add(duration, std::move(d), nullptr);
}

TweenHandle Tweens::Double(double from, double to, float duration, std::function<void(double)> onValue) {
    TweenDriver d;
    d.apply = [from, to, onValue = std::move(onValue)](float e, int loop) {
        // The ends are kept in double precision, but the eased progress itself is a float.
        double v = from * (1 - static_cast<double>(e)) + to * static_cast<double>(e);
        if (loop != 0) v += (to - from) * loop;
        if (onValue) onValue(v);
    };
    return Add(duration, std::move(d), nullptr);
}

// Either driver function may be empty, as both are tested before being called. The tween is
// unguarded until SetLink.
TweenHandle Tweens::Custom(float duration, TweenDriver driver) {
    return Add(duration, std::move(driver), nullptr);
}

TweenHandle Tweens::DelayedCall(float delay, std::function<void()> fn, bool realTime) {
    // A zero-length tween with no driver finishes in the first step past its delay. Time beyond
    // the delay is handed to tweens that fn starts, and killing the handle earlier cancels the
    // call.
    TweenHandle h = Add(0, TweenDriver{}, nullptr);
    h.SetDelay(delay).SetUpdate(realTime).OnComplete(std::move(fn));
    return h;
}

}  // namespace eng

// Touching pairs: after each step the manifolds Bullet kept are read into pairs of colliders and
// compared with the last step's, and the enter/stay/exit events go to every component of both
// sides (and of the rigidbody objects, for child colliders). A collider leaving the world sends
// its exits at once.
#include <cstring>

#include "engine/physics/PhysicsInternal.h"

namespace eng {

using namespace detail;

namespace {

// The components of `o` whose type has handler `hook`, held weakly: a handler may destroy anything.
std::vector<Ref<Component>> Listeners(const SceneObject& o, uint8_t hook) {
    std::vector<Ref<Component>> out;
    for (const auto& c : o.components())
        if (c->IsAlive() && (c->physicsHooks() & hook)) out.emplace_back(c.get());
    return out;
}

uint8_t HooksOf(const SceneObject& o) {
    uint8_t m = 0;
    for (const auto& c : o.components()) m |= c->physicsHooks();
    return m;
}

// What the trigger handlers of `o` keep to, merged into `p`'s: one tag shared by all, or any.
void MergeTags(const SceneObject& o, Proxy& p, bool& first) {
    for (const auto& c : o.components()) {
        if (!(c->physicsHooks() & kTriggerHooks)) continue;
        const char* t = c->triggerTag();
        if (first) {
            p.anyTag = !t;
            p.tag = t;
            first = false;
        } else if (!t || !p.tag || std::strcmp(t, p.tag) != 0) {
            p.anyTag = true;
        }
    }
}

}  // namespace

void Physics::Impl::GatherHooks() {
    for (auto& b : bodies) {
        b->proxy.hooks = 0;
        b->proxy.anyTag = false;
        b->proxy.tag = nullptr;
        b->tagged = false;
    }
    for (auto& c : colliders) {
        if (!c->ref) continue;
        // The same objects an event goes to: the collider's, and its body's when that is another.
        const SceneObject& own = c->c->object();
        Rigidbody* rb = c->c->attachedRigidbody();
        const SceneObject* other = rb && &rb->object() != &own ? &rb->object() : nullptr;
        uint8_t m = HooksOf(own);
        if (other) m |= HooksOf(*other);
        Proxy& p = c->proxy;
        p.hooks = m;
        p.anyTag = false;
        p.tag = nullptr;
        bool first = true;
        MergeTags(own, p, first);
        if (other) MergeTags(*other, p, first);
        if (c->body) {
            Proxy& bp = c->body->proxy;
            bp.hooks |= m;
            // One tag for the body only when every solid keeps to the same one.
            if (m & kTriggerHooks) {
                if (!c->body->tagged) {
                    bp.anyTag = p.anyTag;
                    bp.tag = p.tag;
                    c->body->tagged = true;
                } else if (p.anyTag || bp.anyTag || !p.tag || !bp.tag || std::strcmp(p.tag, bp.tag) != 0) {
                    bp.anyTag = true;
                }
            }
        }
    }
    hooksVersion = owner.app_.componentsVersion();
    hooksStale = false;
}

// Finds the collider behind one side of a contact point. A proxy with its own collider answers
// directly. For a body, the index picks one of its solids: with three solids, index 2 gives the
// third, while -1, an index past the end or a direct body gives the first. Null means there is
// nothing to report.
Collider* Physics::Impl::ColliderOf(const Proxy& p, int index) {
    if (p.collider && p.collider->own) return p.collider->c;
    BodySlot* b = p.body;
    if (!b || b->solids.empty()) return nullptr;
    if (b->direct || index < 0 || index >= static_cast<int>(b->solids.size())) return b->solids[0]->c;
    return b->solids[index]->c;
}

// Ordering the two anchor addresses gives the same key for (a, b) and (b, a), so a pair is found
// again even if Bullet swaps its bodies between steps.
PairKey Physics::Impl::KeyOf(Collider* a, Collider* b) {
    const void* ka = a->Anchor().get();
    const void* kb = b->Anchor().get();
    return ka < kb ? PairKey{ka, kb} : PairKey{kb, ka};
}

void Physics::Leaving(Collider& c) {
    dirty_ = true;
    struct Exit {
        Ref<Collider> self, other;
        bool trigger;
        Collision data;
    };
    std::vector<Exit> exits;
    const void* key = c.Anchor().get();
    for (auto it = impl_->pairs.begin(); it != impl_->pairs.end();) {
        if (it->first.a != key && it->first.b != key) {
            ++it;
            continue;
        }
        PairState st = it->second;
        it = impl_->pairs.erase(it);
        if (!st.a || !st.b) continue;
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? st.a.get() : st.b.get();
            Collider* other = side == 0 ? st.b.get() : st.a.get();
            Collision data;
            data.collider = other;
            data.gameObject = &other->object();
            data.rigidbody = other->attachedRigidbody();
            data.point = st.point;
            data.normal = side == 0 ? st.normal : -st.normal;
            exits.push_back({Ref<Collider>(self), Ref<Collider>(other), st.trigger, data});
        }
    }
    for (auto& e : exits) {
        Collider* self = e.self.get();
        if (!self) continue;
        std::vector<SceneObject*> targets{&self->object()};
        if (Rigidbody* rb = self->attachedRigidbody(); rb && &rb->object() != &self->object())
            targets.push_back(&rb->object());
        const uint8_t hook = e.trigger ? Component::kTriggerExitHook : Component::kCollisionExitHook;
        for (SceneObject* o : targets) {
            std::vector<Ref<Component>> refs = Listeners(*o, hook);
            Ref<SceneObject> obj(o);
            for (auto& r : refs) {
                if (!r || !obj || !obj->activeInHierarchy() || !e.other) continue;
                if (e.trigger)
                    r->OnTriggerExit(*e.other);
                else
                    r->OnCollisionExit(e.data);
            }
        }
    }
}

void Physics::Deliver() {
    impl_->GatherContacts(static_cast<uint64_t>(steps_));
    auto events = impl_->DiffPairs(static_cast<uint64_t>(steps_));
    if (!events.empty()) impl_->Dispatch(events);
}

// The pairs live on from step to step: most stay touching, and their entries are reused rather
// than built again each step.
void Physics::Impl::GatherContacts(uint64_t step) {
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(i);
        int pts = man->getNumContacts();
        if (!pts) continue;
        auto* pa = static_cast<const Proxy*>(man->getBody0()->getUserPointer());
        auto* pb = static_cast<const Proxy*>(man->getBody1()->getUserPointer());
        if (!pa || !pb || !Allow(*pa, *pb)) continue;
        bool trigger = pa->trigger || pb->trigger;
        // A trigger pair nobody hears is not worked out (Dispatcher): whatever its manifold still
        // holds is stale, and the pair counts as apart, so a handler added later starts afresh.
        if (trigger && !Heard(*pa, *pb)) continue;
        for (int k = 0; k < pts; ++k) {
            const btManifoldPoint& pt = man->getContactPoint(k);
            if (pt.getDistance() > kTouchDistance) continue;
            Collider* ca = ColliderOf(*pa, pt.m_index0);
            Collider* cb = ColliderOf(*pb, pt.m_index1);
            if (!ca || !cb || ca == cb) continue;
            PairKey key = KeyOf(ca, cb);
            bool flip = key.a != ca->Anchor().get();
            auto [it, fresh] = pairs.try_emplace(key);
            PairState& st = it->second;
            if (fresh) {
                st.a = Ref<Collider>(flip ? cb : ca);
                st.b = Ref<Collider>(flip ? ca : cb);
                st.trigger = trigger;
            }
            if (st.seen != step) {   // its first point this step
                st.entered = fresh;  // an entry not seen in a step is dropped in it
                st.seen = step;
                st.stay = false;
                st.count = 0;
                st.impulse = 0;
                st.depth = 1e9f;
            }
            st.stay = st.stay || ((pa->hooks | pb->hooks) & Component::kCollisionStayHook);
            ++st.count;
            st.impulse += pt.getAppliedImpulse();
            if (pt.getDistance() < st.depth) {
                st.depth = pt.getDistance();
                // Bullet's normal points from body1 towards body0.
                Vec3 nb = V(pt.m_normalWorldOnB);
                st.normal = flip ? -nb : nb;
                st.point = V(flip ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA());
            }
        }
    }
}

std::vector<ContactEvent> Physics::Impl::DiffPairs(uint64_t step) {
    using Kind = ContactEvent::Kind;
    std::vector<ContactEvent> events;
    for (auto it = pairs.begin(); it != pairs.end();) {
        PairState& st = it->second;
        if (st.seen != step) {
            events.push_back({Kind::Exit, st.trigger, st});
            it = pairs.erase(it);
            continue;
        }
        if (st.entered)
            events.push_back({Kind::Enter, st.trigger, st});
        else if (!st.trigger && st.stay)  // a stay nobody handles is not sent
            events.push_back({Kind::Stay, false, st});
        ++it;
    }
    return events;
}

void Physics::Impl::Dispatch(const std::vector<ContactEvent>& events) {
    using Kind = ContactEvent::Kind;
    // Velocities from before the step: after it the solver has already stopped the contact.
    auto velocityAt = [](Collider* c) {
        Rigidbody* rb = c->attachedRigidbody();
        if (!rb || !rb->slot_ || !rb->slot_->inWorld) return Vec3{};
        return rb->slot_->kinematic ? V(rb->slot_->body->getLinearVelocity()) : rb->slot_->preVelocity;
    };

    // Handlers may destroy or deactivate anything: everything is re-checked through Refs. Only the
    // components whose type has the event's handler hear it (the others' would do nothing).
    for (const ContactEvent& e : events) {
        const uint8_t hook = e.trigger ? (e.kind == Kind::Enter  ? Component::kTriggerEnterHook
                                          : e.kind == Kind::Exit ? Component::kTriggerExitHook
                                                                 : 0)
                                       : (e.kind == Kind::Enter  ? Component::kCollisionEnterHook
                                          : e.kind == Kind::Stay ? Component::kCollisionStayHook
                                                                 : Component::kCollisionExitHook);
        for (int side = 0; side < 2; ++side) {
            Ref<Collider> selfRef = side == 0 ? e.st.a : e.st.b;
            Ref<Collider> otherRef = side == 0 ? e.st.b : e.st.a;
            Collider* self = selfRef.get();
            Collider* other = otherRef.get();
            if (!self || !other) continue;
            Rigidbody* selfBody = self->attachedRigidbody();
            if (!(HooksOf(self->object()) & hook) &&
                !(selfBody && &selfBody->object() != &self->object() && (HooksOf(selfBody->object()) & hook)))
                continue;
            Collision data;
            if (!e.trigger) {
                data.collider = other;
                data.gameObject = &other->object();
                data.rigidbody = other->attachedRigidbody();
                data.point = e.st.point;
                data.normal = side == 0 ? e.st.normal : -e.st.normal;
                data.relativeVelocity = velocityAt(other) - velocityAt(self);
                data.impulse = e.st.impulse;
                data.contactCount = e.st.count;
            }
            std::vector<Ref<SceneObject>> targets;
            targets.emplace_back(&self->object());
            if (Rigidbody* rb = self->attachedRigidbody(); rb && &rb->object() != &self->object())
                targets.push_back(Ref<SceneObject>(&rb->object()));
            for (auto& objRef : targets) {
                if (!objRef) continue;
                std::vector<Ref<Component>> refs = Listeners(*objRef, hook);
                for (auto& r : refs) {
                    if (!r || !objRef || !objRef->activeInHierarchy() || !otherRef || !selfRef) continue;
                    if (!e.trigger && (!data.rigidbody || !data.rigidbody->IsAlive()))
                        data.rigidbody = otherRef->attachedRigidbody();
                    switch (e.kind) {
                        case Kind::Enter:
                            if (e.trigger)
                                r->OnTriggerEnter(*otherRef);
                            else
                                r->OnCollisionEnter(data);
                            break;
                        case Kind::Stay:
                            r->OnCollisionStay(data);
                            break;
                        case Kind::Exit:
                            if (e.trigger)
                                r->OnTriggerExit(*otherRef);
                            else
                                r->OnCollisionExit(data);
                            break;
                    }
                }
            }
        }
    }
}

}  // namespace eng

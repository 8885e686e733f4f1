#pragma once
// BeltEnd: what Belt_Car and Belt_Truck share, the draggable end of one belt. While held, the
// buckle under the finger (a real camera ray on the "Buckle" layer) is reserved for this end;
// on release the end snaps into it and the belt's invisible collider `gorunmezCol` is switched
// on, or it slides back to its rest pose. Pointer input and the per-frame work act only in
// `play`; leaving a buckle's trigger applies in every state.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "game/levels/Buckle.h"

namespace eng {
class Camera;
}

class BeltEnd : public eng::Component {
public:
    bool isConnected = false;
    eng::Ref<Buckle> connectedBuckle;
    /// The buckle this end was just pulled out of: not reservable until the trigger has left it.
    eng::Ref<Buckle> oldConnectedBuckle;
    bool isHeld = false;
    eng::Ref<eng::SceneObject> gorunmezCol;
    eng::Ref<eng::SceneObject> Sabit;

    template <class T>
    static void Describe(eng::Fields<T>& f) {
        f("isConnected", &BeltEnd::isConnected)("connectedBuckle", &BeltEnd::connectedBuckle)(
            "oldConnectedBuckle", &BeltEnd::oldConnectedBuckle)("isHeld", &BeltEnd::isHeld)(
            "gorunmezCol", &BeltEnd::gorunmezCol)("Sabit", &BeltEnd::Sabit);
    }

    /// Its trigger handler acts on buckles only (the physics leaves out its other trigger pairs).
    static constexpr const char* kTriggerTag = "Buckle";
    /// Pixels the dragged end is drawn above the finger, so the finger does not hide it.
    static constexpr float kFingerOffset = 30;

    bool WantsPointer() const override { return true; }
    void Start() override;
    void OnPointerDown(const eng::PointerEventData& e) override;
    void OnDrag(const eng::PointerEventData& e) override;
    void OnPointerUp(const eng::PointerEventData& e) override;
    void Update() override;
    void OnTriggerExit(eng::Collider& other) override;

    eng::Vec3 restPosition() const { return startPosition; }

protected:
    static bool InPlay();
    static void Haptic();
    /// Screen depth of the drag plane for this drag report.
    virtual float DragDepth(const eng::Camera& cam) const = 0;
    /// Turn Sabit (and, for cars, gorunmezCol) while held.
    virtual void TurnWhileHeld() = 0;
    virtual void BeforePress() {}
    virtual void AfterFastened() {}

    eng::Vec3 startPosition;
    eng::Quat startRotation;
};

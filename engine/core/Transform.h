#pragma once
// Transform: an object's place in the hierarchy and its local pose. Every SceneObject has exactly
// one (a RectTransform for UI objects). Local pose fields are plain data; world-space accessors
// compose the parent chain on demand.

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

template <class T>
class Fields;

class Transform : public Component {
public:
    Vec3 localPosition;
    Quat localRotation;
    Vec3 localScale = Vec3::One();

    static void Describe(Fields<Transform>& f);

    Transform* parent() const { return parent_; }
    /// Re-parent; with `worldPositionStays` the world pose is kept. nullptr makes a root.
    /// Refused (logged) when `newParent` is this transform or one of its descendants.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    /// Descendant by "A/B/C" path of names (first match at each level); nullptr if absent.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;
    Transform* root();

    Vec3 position() const;
    void SetPosition(Vec3 p);
    Quat rotation() const;
    void SetRotation(Quat q);
    Vec3 lossyScale() const;
    Vec3 localEulerAngles() const { return localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 e) { localRotation = Quat::Euler(e); }
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }

    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 InverseTransformPoint(Vec3 p) const;
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(Vec3 d) const { return rotation().Conjugate() * d; }

    /// Turn so that forward points at `worldPoint`.
    void LookAt(Vec3 worldPoint, Vec3 worldUp = Vec3::Up());
    void Translate(Vec3 delta, bool worldSpace = false);
    /// Rotate by Euler degrees, in local space by default.
    void Rotate(Vec3 eulerDegrees, bool worldSpace = false);

protected:
    /// Copy pose and hierarchy links from the transform this one replaces (RectTransform).
    void TakeOver(Transform& old);
    friend class SceneObject;
    friend class App;

private:
    void LinkChild(Transform* child, int index);
    void UnlinkChild(Transform* child);
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace eng

/*
 * Keeps a tree of local positions, rotations and scales, and derives world values by walking up
 * the parents on each call, with nothing cached. The world setters convert back through the
 * current parent, so a move must relink first and set world values after. A transform without a
 * parent is listed among the App's roots instead, and parent_ has to agree with whichever list
 * holds the transform. LinkChild and UnlinkChild do only half of a move; SetParent does the whole.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"

namespace eng {

void Transform::Describe(Fields<Transform>& f) {
    f("position", &Transform::localPosition)("euler", &Transform::localRotation)("scale",
                                                                                 &Transform::localScale);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : object().app().roots();
    auto it = std::find(list.begin(), list.end(), this);
    // A transform missing from its list reports 0, the same as the first sibling.
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : object().app().roots_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // Clamped after the erase, so the limit is the count of the other siblings: moving A to 9 in
    // A, B, C, D clamps to 3 and puts it last.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

void Transform::LinkChild(Transform* child, int index) {
    // An out-of-range index appends; SetParent passes -1 for this.
    if (index < 0 || index > childCount()) index = childCount();
    children_.insert(children_.begin() + index, child);
    child->parent_ = this;
}

void Transform::UnlinkChild(Transform* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
    child->parent_ = nullptr;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // IsChildOf counts a transform as its own child, so this also refuses parenting to itself. A
    // cycle would make the upward walks endless.
    if (newParent && newParent->IsChildOf(*this)) {
        LogError("SetParent: \"" + object().name + "\" cannot become a child of its own descendant \"" +
                 newParent->object().name + "\"");
        return;
    }
    // World values are captured before unlinking, because they depend on the old parent chain.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    App& app = object().app();
    if (parent_)
        parent_->UnlinkChild(this);
    else
        app.RemoveRoot(*this);
    if (newParent)
        newParent->LinkChild(this, -1);
    else
        app.AddRoot(*this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = newParent ? newParent->lossyScale() : Vec3::One();
        // A world scale of 2 under a parent scale of 4 gives a local 0.5. On an axis where the
        // parent scale is almost zero no quotient exists, so the world value is kept as the local
        // one.
        auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
        localScale = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    // Comes last, so that hooks fired by a change of active state see the finished tree and
    // placement.
    object().RefreshActive(newParent ? newParent->object().activeInHierarchy() : true);
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        // Takes one segment per pass: "../Gun" yields "..", then "Gun". Empty and "." segments are
        // skipped, so an empty path returns this transform, while ".." above a root returns
        // nullptr.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        const Transform* next = nullptr;
        if (part == "..") {
            next = cur->parent_;
        } else {
            for (Transform* c : cur->children_)
                if (c->object().name == part && !c->object().IsDestroyRequested()) {
                    next = c;
                    break;
                }
        }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

Vec3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vec3 p) {
    localPosition = parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quat Transform::rotation() const {
    return parent_ ? (parent_->rotation() * localRotation).Normalized() : localRotation;
}

void Transform::SetRotation(Quat q) {
    // The conjugate undoes the parent's rotation, which holds only for unit quaternions;
    // normalizing keeps rounding drift from building up.
    localRotation = parent_ ? (parent_->rotation().Conjugate() * q).Normalized() : q.Normalized();
}

Vec3 Transform::lossyScale() const {
    return parent_ ? Scale(parent_->lossyScale(), localScale) : localScale;
}

Mat4 Transform::localToWorldMatrix() const {
    Mat4 local = Mat4::TRS(localPosition, localRotation, localScale);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Vec3 Transform::TransformPoint(Vec3 p) const {
    // Scale, then rotate, then translate: unrotated, with scale 2 and position 5, x = 1 becomes 7.
    // InverseTransformPoint undoes these in reverse, (7 - 5) / 2 = 1.
    Vec3 local = localRotation * Scale(localScale, p) + localPosition;
    return parent_ ? parent_->TransformPoint(local) : local;
}

Vec3 Transform::InverseTransformPoint(Vec3 p) const {
    Vec3 inParent = parent_ ? parent_->InverseTransformPoint(p) : p;
    Vec3 v = localRotation.Conjugate() * (inParent - localPosition);
    // A flattened axis cannot be inverted, so its coordinate becomes 0 rather than infinity.
    auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; };
    return {div(v.x, localScale.x), div(v.y, localScale.y), div(v.z, localScale.z)};
}

void Transform::LookAt(Vec3 worldPoint, Vec3 worldUp) {
    Vec3 dir = worldPoint - position();
    // A target at the transform's own position gives no direction, so the rotation is left alone.
    if (dir.SqrLength() < 1e-12f) return;
    SetRotation(Quat::LookRotation(dir, worldUp));
}

void Transform::Translate(Vec3 delta, bool worldSpace) {
    if (worldSpace)
        SetPosition(position() + delta);
    else
        SetPosition(position() + rotation() * delta);
}

void Transform::Rotate(Vec3 euler, bool worldSpace) {
    Quat q = Quat::Euler(euler);
    if (worldSpace)
        SetRotation(q * rotation());
    else
        localRotation = (localRotation * q).Normalized();
}

void Transform::TakeOver(Transform& old) {
    localPosition = old.localPosition;
    localRotation = old.localRotation;
    localScale = old.localScale;
    parent_ = old.parent_;
    children_ = std::move(old.children_);
    old.children_.clear();
    // Children hold a raw parent pointer, so each must be redirected before the old transform is
    // freed.
    for (Transform* c : children_) c->parent_ = this;
    App& app = object().app();
    if (parent_) {
        // Replacing the entry in place keeps the sibling index, which unlinking and appending
        // would lose.
        std::replace(parent_->children_.begin(), parent_->children_.end(), &old, this);
    } else {
        std::replace(app.roots_.begin(), app.roots_.end(), &old, this);
    }
    old.parent_ = nullptr;
}

}  // namespace eng

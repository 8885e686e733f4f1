/*
 * Collects UI geometry into one shared vertex array and one index array, and cuts the indices into
 * commands that each cover a contiguous run. Both adders first pick a command, then append
 * geometry and grow that command's index count, so calls are drawn in the order they were made.
 */
#include "engine/render/UiDrawList.h"

namespace eng {

// Only the last command may be extended, since joining an earlier one would change the drawing
// order. The returned reference lasts until the next push into commands.
static UiDrawCmd& CommandFor(UiDrawList& l, const std::shared_ptr<Texture>& tex, bool alphaMask,
                             const Rect* clip) {
    bool wantClip = clip != nullptr;
    if (!l.commands.empty()) {
        UiDrawCmd& last = l.commands.back();
        if (last.texture == tex && last.alphaMask == alphaMask && last.clip == wantClip &&
            (!wantClip || last.clipRect == *clip))
            return last;
    }
    UiDrawCmd c;
    c.texture = tex;
    c.firstIndex = static_cast<uint32_t>(l.indices.size());
    c.alphaMask = alphaMask;
    c.clip = wantClip;
    if (clip) c.clipRect = *clip;
    l.commands.push_back(std::move(c));
    return l.commands.back();
}

void UiDrawList::AddQuad(const std::shared_ptr<Texture>& tex, const Vec2 corners[4], const Vec2 uvs[4],
                         Color color, bool alphaMask, const Rect* clip) {
    UiDrawCmd& cmd = CommandFor(*this, tex, alphaMask, clip);
    uint32_t base = static_cast<uint32_t>(vertices.size());
    for (int i = 0; i < 4; ++i) vertices.push_back({corners[i], uvs[i], color});
    // Triangles bl-br-tr and bl-tr-tl: with 8 vertices already stored, the indices become 8, 9,
    // 10, 8, 10, 11.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    cmd.indexCount += 6;
}

void UiDrawList::AddMesh(const std::shared_ptr<Texture>& tex, const std::vector<UiVertex>& verts,
                         const std::vector<uint32_t>& idx, bool alphaMask, const Rect* clip) {
    UiDrawCmd& cmd = CommandFor(*this, tex, alphaMask, clip);
    uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), verts.begin(), verts.end());
    for (uint32_t i : idx) indices.push_back(base + i);
    cmd.indexCount += static_cast<uint32_t>(idx.size());
}

}  // namespace eng

/*
 * Draws the application's frame through OpenGL. Render sorts the enabled cameras and runs
 * DrawScene for each: an optional shadow depth pass, the clear, the meshes, then the blended world
 * quads; the UI goes over the finished window image. Mesh and texture copies on the GPU are made
 * on first use by MeshFor and TextureId, and version numbers tell when to refresh them. The passes
 * share one GL state machine, so each sets what it needs and some rely on what the previous pass
 * restored. GL work needs a current context, and if a shader fails to build, DrawScene still
 * clears but draws nothing.
 */
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Shaders.h"

namespace eng {

namespace {

// Texture GPU slots outlive the renderer in asset caches: only touch GL while a context exists.
bool HaveContext() {
    return SDL_GL_GetCurrentContext() != nullptr;
}

// Has the plain function shape that gpu.release stores, so a Texture can free its GL name without
// holding a renderer. With no context current it does nothing.
void ReleaseGlTexture(uint32_t id) {
    if (HaveContext()) {
        GLuint t = id;
        glDeleteTextures(1, &t);
    }
}

// A location of -1 means the linked program has no such active uniform, so the call is skipped.
// GL_FALSE sends the matrix as stored, column by column.
void SetUniform(int loc, const Mat4& m) {
    if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, m.Data());
}
void SetUniform(int loc, Vec3 v) {
    if (loc >= 0) glUniform3f(loc, v.x, v.y, v.z);
}
void SetUniform(int loc, Color c) {
    if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}
// The argument's type picks the overload, and GL rejects an integer call on a float uniform: write
// 0.0f, not 0, for those.
void SetUniform(int loc, int v) {
    if (loc >= 0) glUniform1i(loc, v);
}
void SetUniform(int loc, float v) {
    if (loc >= 0) glUniform1f(loc, v);
}

Vec3 Min3(Vec3 a, Vec3 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
Vec3 Max3(Vec3 a, Vec3 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// Drops alpha and scales the rest without clamping, so a light intensity above 1 gives components
// above 1.
Vec3 Rgb(Color c, float k = 1) {
    return {c.r * k, c.g * k, c.b * k};
}

// Normal matrix: inverse transpose of the model's upper 3x3.
void NormalMatrix(const Mat4& model, float out[9]) {
    // Normals need this matrix to stay perpendicular under uneven scale: a model stretched by 2 in
    // x scales the normal's x by 0.5. The result is written column by column, as the untransposed
    // upload in DrawScene expects.
    Mat4 it = model.Inverse().Transposed();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = it.m[c][r];
}

// Acts on whatever texture is bound to the active unit, so bind first. Setting the minifying
// filter is required: GL's default one expects mipmaps, and without them the texture would be
// incomplete.
void ConfigureTexture(bool linear, bool repeat) {
    GLint f = linear ? GL_LINEAR : GL_NEAREST;
    GLint w = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
}

}  // namespace

// ---- RenderTarget ----

RenderTarget::RenderTarget(int width, int height) : width_(std::max(1, width)), height_(std::max(1, height)) {
    // This object wraps the GL texture created below, so code that takes a Texture can sample what
    // was rendered. Its ownership is shared, so it can outlive the target.
    texture_ = std::make_shared<Texture>();
    GLuint tex = 0, fbo = 0, depth = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The null pointer reserves storage without filling it; the contents are undefined until
    // something is cleared or drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    ConfigureTexture(true, false);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    // Depth lives in a renderbuffer because it is needed for testing here and not sampled. It gets
    // the same size as the colour texture.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The texture is the FBO's: mark it uploaded so the renderer never overwrites it.
    texture_->gpu.id = tex;
    texture_->gpu.uploadedVersion = texture_->version();
    texture_->gpu.release = &ReleaseGlTexture;
    depth_ = depth;
    // fbo_ is stored only when the framebuffer is complete; ReadPixels and the destructor test it
    // for 0. The texture and depth buffer are kept either way.
    if (complete) {
        fbo_ = fbo;
    } else {
        LogError("Render target " + std::to_string(width_) + "x" + std::to_string(height_) +
                 " is not complete");
        glDeleteFramebuffers(1, &fbo);
    }
}

// Frees the framebuffer and depth buffer only. The colour texture goes through its own release
// callback, since others may still hold it.
RenderTarget::~RenderTarget() {
    if (!HaveContext()) return;
    GLuint fbo = fbo_, depth = depth_;
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (depth) glDeleteRenderbuffers(1, &depth);
}

// Returns RGBA bytes, bottom row first as GL delivers them. Without a framebuffer the result has
// the full size but is all zeros. The default framebuffer is left bound.
std::vector<uint8_t> RenderTarget::ReadPixels() const {
    std::vector<uint8_t> px(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    if (!fbo_) return px;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return px;
}

// ---- Renderer ----

int Renderer::Program::U(const char* name) {
    // Remembers -1 as well, so a uniform that the program lacks costs one driver query, not one
    // per draw. Cached locations hold for one link of the program.
    auto it = uniforms.find(std::string_view(name));
    if (it != uniforms.end()) return it->second;
    int loc = glGetUniformLocation(id, name);
    uniforms.emplace(name, loc);
    return loc;
}

Renderer::Renderer(App& app, RendererOptions options) : app_(app), options_(options) {
    if (!HaveContext()) {
        app_.log.Error("Renderer: no current GL context; nothing will be drawn");
        return;
    }
    // Desktop GL and GL ES need different version lines; BuildProgram puts this one in front of
    // each shader.
    dialect_ = epoxy_is_desktop_gl() ? "330 core" : "300 es";
    // A failed build does not stop the setup: the objects below are still made, and DrawScene can
    // go on clearing the screen.
    ok_ = BuildShaders();
    white_ = Texture::Solid(Color::White());

    GLuint vaos[3], bufs[4];
    glGenVertexArrays(3, vaos);
    glGenBuffers(4, bufs);
    // Has no attributes. Core profile GL refuses to draw with no vertex array bound, and the sky
    // triangle has no vertex data.
    emptyVao_ = vaos[0];
    worldVao_ = vaos[1];
    uiVao_ = vaos[2];
    worldVbo_ = bufs[0];
    worldIbo_ = bufs[1];
    uiVbo_ = bufs[2];
    uiIbo_ = bufs[3];
    // Bind the vertex array first: it records the index buffer binding, and each attribute pointer
    // records the vertex buffer bound at that moment. Attribute numbers 0, 1 and 2 must match the
    // shaders' inputs.
    glBindVertexArray(worldVao_);
    glBindBuffer(GL_ARRAY_BUFFER, worldVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, worldIbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(WorldVertex),
                          reinterpret_cast<void*>(offsetof(WorldVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(WorldVertex),
                          reinterpret_cast<void*>(offsetof(WorldVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(WorldVertex),
                          reinterpret_cast<void*>(offsetof(WorldVertex, color)));
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
    // Unbinding keeps later index buffer binds from altering uiVao_ by accident.
    glBindVertexArray(0);

    shadowSize_ = std::clamp(options_.shadowMapSize, 256, 4096);
    BuildShadowMap();
}

void Renderer::BuildShadowMap() {
    // A depth texture read with manual comparisons (filtered in the shader), so it is sampled
    // NEAREST: ES 3.0 does not filter depth textures. Both formats are ones ES 3.0 guarantees to
    // render to; 16-bit depth is the fallback, and no shadows the last one.
    struct Format {
        GLint internal;
        GLenum type;
        const char* name;
    };
    // Tries the formats in order of precision and keeps the first whose framebuffer is complete.
    for (Format f : {Format{GL_DEPTH_COMPONENT24, GL_UNSIGNED_INT, "24-bit"},
                     Format{GL_DEPTH_COMPONENT16, GL_UNSIGNED_SHORT, "16-bit"}}) {
        GLuint st = 0, sf = 0;
        glGenTextures(1, &st);
        glBindTexture(GL_TEXTURE_2D, st);
        glTexImage2D(GL_TEXTURE_2D, 0, f.internal, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT, f.type,
                     nullptr);
        ConfigureTexture(false, false);
        glGenFramebuffers(1, &sf);
        glBindFramebuffer(GL_FRAMEBUFFER, sf);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, st, 0);
        // There is no colour attachment, so drawing and reading colour are both turned off;
        // desktop GL can otherwise report the framebuffer as incomplete. The array form of the
        // call is used because ES has no glDrawBuffer.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The fields are set only on success, which lets DrawScene use a nonzero shadowFbo_ as the
        // sign that shadows are possible.
        if (complete) {
            shadowFbo_ = sf;
            shadowTex_ = st;
            return;
        }
        app_.log.Warning(std::string("Renderer: ") + f.name + " shadow map framebuffer incomplete");
        glDeleteFramebuffers(1, &sf);
        glDeleteTextures(1, &st);
    }
    app_.log.Warning("Renderer: drawing without shadows");
}

Renderer::~Renderer() {
    // Forget GPU copies first so no texture later deletes a name of a context that is gone.
    bool ctx = HaveContext();
    // The list holds weak pointers, so the renderer never keeps a texture alive; entries that have
    // expired are skipped. Clearing gpu also lets another renderer upload the texture afresh.
    for (auto& w : uploaded_)
        if (auto t = w.lock()) {
            if (ctx && t->gpu.id) ReleaseGlTexture(t->gpu.id);
            t->gpu = {};
        }
    if (!ctx) return;
    for (auto& [key, m] : meshes_) Release(m);
    GLuint vaos[3] = {emptyVao_, worldVao_, uiVao_};
    GLuint bufs[4] = {worldVbo_, worldIbo_, uiVbo_, uiIbo_};
    glDeleteVertexArrays(3, vaos);
    glDeleteBuffers(4, bufs);
    if (shadowFbo_) {
        GLuint f = shadowFbo_, t = shadowTex_;
        glDeleteFramebuffers(1, &f);
        glDeleteTextures(1, &t);
    }
    // BuildProgram resets the id to 0 when linking fails, so such programs are passed over.
    for (Program* p : {&mesh_, &depth_, &sky_, &world_, &ui_})
        if (p->id) glDeleteProgram(p->id);
}

// Compiles both stages, links them and leaves the program in p. On failure it logs the driver's
// message under the name in what, frees what it made and returns false.
bool Renderer::BuildProgram(Program& p, const char* vs, const char* fs, const char* what) {
    // The version directive has to come before any other code, so the header goes first. Line
    // numbers in the driver's messages therefore count the header lines too.
    std::string header = "#version " + dialect_ + "\n" + shaders::kPrecision;
    // Returns 0 on failure, a value GL does not use for a real shader.
    auto compile = [&](GLenum type, const char* body) -> GLuint {
        std::string src = header + body;
        const char* s = src.c_str();
        GLuint sh = glCreateShader(type);
        glShaderSource(sh, 1, &s, nullptr);
        glCompileShader(sh);
        GLint okc = 0;
        glGetShaderiv(sh, GL_COMPILE_STATUS, &okc);
        if (!okc) {
            char log[2048] = {};
            glGetShaderInfoLog(sh, sizeof log, nullptr, log);
            app_.log.Error(std::string("Renderer: ") + what +
                           (type == GL_VERTEX_SHADER ? " vertex" : " fragment") + " shader: " + log);
            glDeleteShader(sh);
            return 0;
        }
        return sh;
    };
    // Both stages are compiled before either result is tested, so one run logs the errors of both.
    GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
    // An attached shader is only marked for deletion here; GL frees it together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint linked = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[2048] = {};
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        app_.log.Error(std::string("Renderer: ") + what + " program: " + log);
        glDeleteProgram(p.id);
        p.id = 0;
        return false;
    }
    return true;
}

bool Renderer::BuildShaders() {
    bool good = BuildProgram(mesh_, shaders::kMeshVs, shaders::kMeshFs, "mesh");
    // The call stands before "&& good" on purpose: the other way round, one failure would skip the
    // remaining builds and hide their errors.
    good = BuildProgram(depth_, shaders::kDepthVs, shaders::kDepthFs, "shadow") && good;
    good = BuildProgram(sky_, shaders::kSkyVs, shaders::kSkyFs, "sky") && good;
    good = BuildProgram(world_, shaders::kWorldVs, shaders::kQuadFs, "world quad") && good;
    good = BuildProgram(ui_, shaders::kUiVs, shaders::kQuadFs, "ui") && good;
    return good;
}

// Null and repeated sources are ignored. The pointer is not owned and is called in each later quad
// pass, so a source must be removed before it is destroyed.
void Renderer::AddWorldQuadSource(WorldQuadSource* s) {
    if (s && std::find(worldSources_.begin(), worldSources_.end(), s) == worldSources_.end())
        worldSources_.push_back(s);
}
void Renderer::RemoveWorldQuadSource(WorldQuadSource* s) {
    std::erase(worldSources_, s);
}
// Follows the same rules as the world quad list. Registration order also breaks ties between
// sources of equal UiOrder.
void Renderer::AddUiSource(UiSource* s) {
    if (s && std::find(uiSources_.begin(), uiSources_.end(), s) == uiSources_.end()) uiSources_.push_back(s);
}
void Renderer::RemoveUiSource(UiSource* s) {
    std::erase(uiSources_, s);
}

// Gives the GL name to bind for a texture, uploading its pixels first if the GPU copy is missing
// or out of date. An upload binds the texture on the active unit, so callers choose the unit
// beforehand.
uint32_t Renderer::TextureId(const std::shared_ptr<Texture>& tex) {
    Texture* t = tex.get();
    // Null and empty textures become white. The test against white_ ends the recursion with name
    // 0. A render target's texture has an id already, so it passes this check.
    if (!t || (t->gpu.id == 0 && (t->width() <= 0 || t->height() <= 0))) {
        if (tex == white_ || !white_) return 0;
        return TextureId(white_);
    }
    bool stale = t->gpu.id == 0 || t->gpu.uploadedVersion != t->version();
    size_t need = static_cast<size_t>(t->width()) * static_cast<size_t>(t->height()) * 4;
    // Uploads only when the pixels cover the whole image: 2x2 needs 16 bytes. If an existing
    // texture falls short, its previous GPU copy stays in use.
    if (stale && t->pixels().size() >= need && need > 0) {
        if (t->gpu.id == 0) {
            GLuint id = 0;
            glGenTextures(1, &id);
            t->gpu.id = id;
            t->gpu.release = &ReleaseGlTexture;
            uploaded_.push_back(tex);
            // Drops expired entries at 128, 192 and so on, so the list does not grow for ever
            // while pruning stays rare.
            if (uploaded_.size() > 64 && uploaded_.size() % 64 == 0)
                std::erase_if(uploaded_, [](const std::weak_ptr<Texture>& w) { return w.expired(); });
        }
        glBindTexture(GL_TEXTURE_2D, t->gpu.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t->pixels().data());
        // Filter and wrap modes are applied only with an upload, so a change to them reaches GL
        // when the version changes.
        ConfigureTexture(t->filterLinear, t->repeat);
        t->gpu.uploadedVersion = t->version();
    } else if (stale && t->gpu.id == 0) {
        return TextureId(white_);
    }
    return t->gpu.id;
}

// Finds or creates the GPU copy for the renderer's mesh key; renderers with equal keys share one.
// Only custom meshes are compared by version, as other shapes are fixed by their key.
Renderer::GpuMesh& Renderer::MeshFor(const MeshRenderer& mr) {
    const std::string& key = mr.MeshKey();
    bool custom = mr.mesh == MeshPrimitive::Custom;
    auto it = meshes_.find(key);
    if (it == meshes_.end()) {
        it = meshes_.emplace(key, GpuMesh{}).first;
        // Must be set before Upload, which reads it to choose the buffer usage.
        it->second.custom = custom;
        Upload(it->second, mr.GetMesh());
        it->second.version = mr.customVersion();
    } else if (custom && it->second.version != mr.customVersion()) {
        Upload(it->second, mr.GetMesh());
        it->second.version = mr.customVersion();
    }
    // This stamp keeps the entry alive; Render removes entries that go unasked for too long.
    it->second.lastUsed = frame_;
    return it->second;
}

// Packs each vertex into 8 floats (position, normal, uv), 32 bytes. Missing normals point up and
// missing uvs take the default, so partly filled meshes still draw.
void Renderer::Upload(GpuMesh& g, const Mesh& m) {
    ++meshUploads_;
    // The scratch vector is a member so its capacity carries over from one upload to the next.
    std::vector<float>& data = vertexScratch_;
    data.clear();
    data.reserve(m.vertexCount() * 8);
    for (size_t i = 0; i < m.vertexCount(); ++i) {
        Vec3 p = m.positions[i];
        Vec3 n = i < m.normals.size() ? m.normals[i] : Vec3{0, 1, 0};
        Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2{};
        for (float f : {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y}) data.push_back(f);
    }
    size_t vbytes = data.size() * sizeof(float), ibytes = m.indices.size() * sizeof(uint32_t);
    bool fresh = g.vao == 0;
    if (fresh) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    // Shared shapes are written once; custom meshes change often, and a refresh that fits in the
    // buffers overwrites them instead of asking the driver for new storage.
    GLenum usage = g.custom ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    // Bound before the buffers so that the index buffer binding below is recorded in this mesh's
    // vertex array.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // vboBytes is the capacity, not the size in use. After 100 vertices (3200 bytes), 80 vertices
    // overwrite the start, while 120 (3840 bytes) get new storage. A fresh mesh takes this path
    // even when empty.
    if (vbytes > g.vboBytes || fresh) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vbytes), data.data(), usage);
        g.vboBytes = vbytes;
    } else if (vbytes > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), data.data());
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    if (ibytes > g.iboBytes || fresh) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ibytes), m.indices.data(), usage);
        g.iboBytes = ibytes;
    } else if (ibytes > 0) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), m.indices.data());
    }
    // Once is enough: the pointers refer to the buffer's name, which stays the same when
    // glBufferData replaces its storage.
    if (fresh) {
        for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                              reinterpret_cast<void*>(3 * sizeof(float)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                              reinterpret_cast<void*>(6 * sizeof(float)));
    }
    glBindVertexArray(0);
    // The draw calls rely on this count, since a shrunken mesh leaves old indices in the rest of
    // the buffer.
    g.count = static_cast<int>(m.indices.size());
}

// Needs a current context. The names in g are not reset, so the caller must drop the entry
// afterwards.
void Renderer::Release(const GpuMesh& g) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
}

void Renderer::Render() {
    if (!HaveContext()) return;
    ++frame_;
    // Counters start again here and not in RenderCamera, whose draws add to the current figures.
    stats_ = {};
    Screen& screen = app_.Service<Screen>();
    std::vector<Camera*> cams;
    for (Camera* c : app_.FindObjectsOfType<Camera>())
        if (c->isActiveAndEnabled()) cams.push_back(c);
    // Lower depth draws first, so higher cameras land on top; equal depths keep the order in which
    // they were found.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.width, screen.height);
    // With no camera nothing else would clear the window, and the UI would be drawn over old
    // contents.
    if (cams.empty()) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (Camera* c : cams) DrawScene(*c, screen.width, screen.height, 0);
    stats_.cameras = static_cast<int>(cams.size());
    DrawUi(screen.width, screen.height);

    // Drop GPU meshes no renderer has asked for in a while: shapes changed at run time after ten
    // seconds; custom meshes (each belongs to one renderer, which may be gone) after one.
    if (frame_ % 60 == 0)
        std::erase_if(meshes_, [&](auto& kv) {
            // The sweep runs on multiples of 60, so removal can come later than the limit: a
            // custom mesh last used in frame 61 has been idle for 59 at frame 120 and goes at 180.
            // The seconds above assume 60 frames a second, and RenderCamera advances the count
            // too.
            uint64_t idle = frame_ - kv.second.lastUsed;
            if (idle < (kv.second.custom ? 60u : 600u)) return false;
            Release(kv.second);
            return true;
        });
}

// Draws one camera, without UI, into the target or, when it is null, into the window. The camera's
// enabled state is not checked.
void Renderer::RenderCamera(const Camera& camera, RenderTarget* target) {
    if (!HaveContext()) return;
    ++frame_;
    if (target && !target->valid()) return;
    Screen& screen = app_.Service<Screen>();
    int w = target ? target->width() : screen.width, h = target ? target->height() : screen.height;
    DrawScene(camera, w, h, target ? target->framebuffer() : 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Fills the shadow map and sets lightViewProj. Returns false, with nothing drawn, when no mesh
// takes part or the camera's view misses them all; DrawScene then shades without shadows.
bool Renderer::DrawShadowMap(const Camera& camera, const Light& light,
                             const std::vector<MeshRenderer*>& meshes, float aspect, Mat4& lightViewProj) {
    // Fit an orthographic light frustum around the shadow casters and receivers, trimmed in the
    // light's x/y to what the camera sees up to the shadow distance.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    bool any = false;
    for (MeshRenderer* mr : meshes) {
        if (!mr->material.lit || !(mr->material.castShadows || mr->material.receiveShadows)) continue;
        Vec3 a, b;
        mr->WorldBounds(a, b);
        lo = Min3(lo, a);
        hi = Max3(hi, b);
        any = true;
    }
    if (!any) return false;
    Vec3 dir = light.direction();
    // A light within about 8 degrees of vertical would be nearly parallel to the usual up vector
    // and leave the rotation undefined, so forward is used instead.
    Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3::Forward() : Vec3::Up();
    Quat rot = Quat::LookRotation(dir, up);
    Vec3 centre = (lo + hi) * 0.5f;
    // Half the box diagonal reaches each corner from the centre. A 4x2x4 box has diagonal 6 and
    // radius 3, which puts the light's eye 6 units back, outside the box.
    float radius = std::max(0.5f, (hi - lo).Length() * 0.5f);
    Mat4 view = Mat4::View(centre - dir * (radius * 2), rot);

    Vec3 llo{1e30f, 1e30f, 1e30f}, lhi{-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose low or high per axis: i = 5 gives hi.x, lo.y, hi.z.
        Vec3 c{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
        Vec3 p = view.MultiplyPoint3x4(c);
        llo = Min3(llo, p);
        lhi = Max3(lhi, p);
    }
    // Camera frustum corners (near plane and the shadow distance) in light space.
    float farD = std::min(camera.farClipPlane, options_.shadowDistance);
    Vec3 flo{1e30f, 1e30f, 1e30f}, fhi{-1e30f, -1e30f, -1e30f};
    Quat crot = camera.transform().rotation();
    Vec3 cpos = camera.transform().position();
    for (float d : {camera.nearClipPlane, farD}) {
        // A perspective view widens with distance: at 60 degrees and d = 10 the half height is
        // about 5.77. An orthographic one has the same size at both planes.
        float hh = camera.orthographic ? camera.orthographicSize
                                       : d * std::tan(camera.fieldOfView * kDeg2Rad * 0.5f);
        float hw = hh * aspect;
        for (int i = 0; i < 4; ++i) {
            Vec3 local{i & 1 ? hw : -hw, i & 2 ? hh : -hh, d};
            Vec3 p = view.MultiplyPoint3x4(cpos + crot * local);
            flo = Min3(flo, p);
            fhi = Max3(fhi, p);
        }
    }
    // Only x and y are trimmed. Depth keeps the full range of the meshes, because a caster outside
    // the camera's view, nearer to the light, can still throw a shadow into it.
    llo.x = std::max(llo.x, flo.x);
    llo.y = std::max(llo.y, flo.y);
    lhi.x = std::min(lhi.x, fhi.x);
    lhi.y = std::min(lhi.y, fhi.y);
    if (llo.x >= lhi.x || llo.y >= lhi.y) return false;
    // A 5% margin keeps the visible area off the map's edge. The extra unit at each end of the
    // depth range also keeps a perfectly flat scene from giving it zero thickness.
    float pad = 0.05f * std::max(lhi.x - llo.x, lhi.y - llo.y);
    Mat4 proj = Mat4::Ortho(llo.x - pad, lhi.x + pad, llo.y - pad, lhi.y + pad, llo.z - 1.0f, lhi.z + 1.0f);
    lightViewProj = proj * view;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Both sides of a triangle write depth, so open or single-sided meshes cast shadows whichever
    // way they face the light.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths slightly away from the light, more on steep slopes, so lit surfaces do
    // not shadow themselves through rounding.
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depth_.id);
    SetUniform(depth_.U("uLightViewProj"), lightViewProj);
    for (MeshRenderer* mr : meshes) {
        if (!mr->material.castShadows) continue;
        // May upload the mesh; the main pass then finds the same entry ready.
        GpuMesh& g = MeshFor(*mr);
        SetUniform(depth_.U("uModel"), mr->transform().localToWorldMatrix());
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
        ++stats_.shadowCasters;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    return true;
}

// Draws one camera into the given framebuffer, 0 being the window. The early return also protects
// the aspect ratio from division by zero.
void Renderer::DrawScene(const Camera& camera, int width, int height, uint32_t fbo) {
    if (width <= 0 || height <= 0) return;
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    Mat4 proj =
        camera.orthographic
            ? Mat4::Ortho(-camera.orthographicSize * aspect, camera.orthographicSize * aspect,
                          -camera.orthographicSize, camera.orthographicSize, camera.nearClipPlane,
                          camera.farClipPlane)
            : Mat4::Perspective(camera.fieldOfView, aspect, camera.nearClipPlane, camera.farClipPlane);
    Mat4 viewProj = proj * camera.worldToCameraMatrix();

    std::vector<MeshRenderer*> meshes;
    // Custom meshes without indices are left out here, so they take no part in the shadow bounds,
    // uploads or draw counts.
    for (MeshRenderer* mr : app_.FindObjectsOfType<MeshRenderer>())
        if (mr->isActiveAndEnabled() && !(mr->mesh == MeshPrimitive::Custom && mr->GetMesh().indices.empty()))
            meshes.push_back(mr);

    Light* light = Light::main(app_);
    Mat4 lightViewProj;
    bool shadows = false;
    if (ok_ && light && light->shadows && shadowFbo_) {
        // Runs before the target is bound because it switches to its own framebuffer and viewport;
        // the two calls after it set the camera's.
        shadows = DrawShadowMap(camera, *light, meshes, aspect, lightViewProj);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    // glClear obeys both the scissor box and the depth mask, so these must be set before the
    // clears below.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    switch (camera.clearFlags) {
        case CameraClear::SolidColor:
            glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b,
                         camera.backgroundColor.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClear::SkyGradient:
            glClear(GL_DEPTH_BUFFER_BIT);
            if (ok_) {
                // With the depth test off, nothing is written to depth either, so the sky stays
                // behind everything drawn later.
                glDisable(GL_DEPTH_TEST);
                glUseProgram(sky_.id);
                SetUniform(sky_.U("uTop"), camera.skyTop);
                SetUniform(sky_.U("uBottom"), camera.skyBottom);
                glBindVertexArray(emptyVao_);
                // No vertex data is supplied, so the vertex shader has to place the three corners
                // itself.
                glDrawArrays(GL_TRIANGLES, 0, 3);
                ++stats_.drawCalls;
            }
            break;
        // Keeps the colours already there, which lets this camera draw over the ones before it.
        case CameraClear::DepthOnly:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
    }
    if (!ok_) return;

    // Opaque meshes.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // generators wind outward faces clockwise as seen on screen (left-handed)
    glUseProgram(mesh_.id);
    SetUniform(mesh_.U("uViewProj"), viewProj);
    SetUniform(mesh_.U("uLightViewProj"), lightViewProj);
    SetUniform(mesh_.U("uCameraPos"), camera.transform().position());
    if (light) {
        SetUniform(mesh_.U("uLightDir"), light->direction());
        SetUniform(mesh_.U("uLightColor"), Rgb(light->color, light->intensity));
        SetUniform(mesh_.U("uAmbient"), Rgb(light->ambientColor));
        SetUniform(mesh_.U("uShadowStrength"), Clamp01(light->shadowStrength));
    } else {
        SetUniform(mesh_.U("uLightDir"), Vec3{0, -1, 0});
        SetUniform(mesh_.U("uLightColor"), Vec3{0, 0, 0});
        SetUniform(mesh_.U("uAmbient"), Vec3{1, 1, 1});
        SetUniform(mesh_.U("uShadowStrength"), 0.0f);
    }
    // The shadow map stays on unit 1 for the whole mesh pass, leaving unit 0 to the material
    // textures.
    if (shadowTex_) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        SetUniform(mesh_.U("uShadowMap"), 1);
        int loc = mesh_.U("uShadowTexel");
        if (loc >= 0)
            glUniform2f(loc, 1.0f / static_cast<float>(shadowSize_), 1.0f / static_cast<float>(shadowSize_));
    }
    SetUniform(mesh_.U("uTex"), 0);
    for (MeshRenderer* mr : meshes) {
        const Material& mat = mr->material;
        GpuMesh& g = MeshFor(*mr);
        Mat4 model = mr->transform().localToWorldMatrix();
        float nm[9];
        NormalMatrix(model, nm);
        SetUniform(mesh_.U("uModel"), model);
        int loc = mesh_.U("uNormalMat");
        if (loc >= 0) glUniformMatrix3fv(loc, 1, GL_FALSE, nm);
        SetUniform(mesh_.U("uColor"), mat.color);
        SetUniform(mesh_.U("uLit"), mat.lit ? 1 : 0);
        // Needs both a map drawn for this camera and a material that accepts shadows.
        SetUniform(mesh_.U("uShadows"), shadows && mat.receiveShadows ? 1 : 0);
        // Unit 0 must be active before TextureId runs: an upload there binds a texture and would
        // otherwise replace the shadow map on unit 1.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, TextureId(mat.texture.shared()));
        // The material colour's alpha alone decides on blending; transparency in the texture does
        // not switch it on.
        if (mat.color.a < 1) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
        ++stats_.meshes;
    }
    // Quads in the next pass may be wound either way, so they are drawn without culling.
    glDisable(GL_CULL_FACE);
    DrawWorldQuads(camera, viewProj);
}

// Replaces both buffers whole, so the driver can hand out new storage rather than wait for draws
// still using the old. Leaves worldVao_ bound for the caller's draw calls.
void Renderer::StreamWorld(const WorldDrawList& list) {
    glBindVertexArray(worldVao_);
    glBindBuffer(GL_ARRAY_BUFFER, worldVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(WorldVertex)),
                 list.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, worldIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)),
                 list.indices.data(), GL_STREAM_DRAW);
}

// Collects quads from the sources, orders them from far to near and blends them over the finished
// meshes. Sorting matters because blending depends on what is already in the picture.
void Renderer::DrawWorldQuads(const Camera& camera, const Mat4& viewProj) {
    // Works on a copy, to which sources found among the objects are added. A source that is both
    // registered and found is drawn once.
    std::vector<WorldQuadSource*> sources = worldSources_;
    for (WorldQuadSource* s : app_.FindObjectsOfType<WorldQuadSource>())
        if (std::find(sources.begin(), sources.end(), s) == sources.end()) sources.push_back(s);
    if (sources.empty()) return;

    Vec3 camPos = camera.transform().position(), camFwd = camera.transform().forward();
    struct Built {
        WorldDrawList list;
        float depth = 0;
    };
    std::vector<Built> built;
    for (WorldQuadSource* s : sources) {
        Built b;
        s->BuildWorldQuads(camera, b.list);
        if (b.list.indices.empty()) continue;
        // Sort this source's quads back to front (stable: equal depths keep their order, so a
        // label's glyphs stay over its background).
        struct Q {
            float d;
            size_t cmd;
            uint32_t first;
        };
        std::vector<Q> quads;
        float sum = 0;
        for (size_t ci = 0; ci < b.list.commands.size(); ++ci) {
            const WorldDrawCmd& c = b.list.commands[ci];
            // Six indices make one quad. A tail of three counts as a single triangle: 9 indices
            // give groups of 6 and 3.
            for (uint32_t i = c.firstIndex; i + 2 < c.firstIndex + c.indexCount; i += 6) {
                Vec3 centre;
                uint32_t n = std::min<uint32_t>(6, c.firstIndex + c.indexCount - i);
                // The two corners on the shared diagonal count twice, yet for a parallelogram the
                // average is still the exact centre.
                for (uint32_t k = 0; k < n; ++k) centre += b.list.vertices[b.list.indices[i + k]].pos;
                centre = centre / static_cast<float>(n);
                // Measures depth along the view direction, not straight distance, so quads in one
                // plane facing the camera count as equally far.
                float d = Dot(centre - camPos, camFwd);
                quads.push_back({d, ci, i});
                sum += d;
            }
        }
        std::stable_sort(quads.begin(), quads.end(), [](const Q& a, const Q& b) { return a.d > b.d; });
        WorldDrawList sorted;
        // Vertices are copied unchanged, since the indices still point at their old positions;
        // only the index order changes.
        sorted.vertices = b.list.vertices;
        for (const Q& q : quads) {
            const WorldDrawCmd& c = b.list.commands[q.cmd];
            // Neighbours with the same state share a command. Quads with textures A, A, B, A
            // become three commands, because joining the last A to the first two would break the
            // depth order.
            if (sorted.commands.empty() || sorted.commands.back().texture != c.texture ||
                sorted.commands.back().alphaMask != c.alphaMask ||
                sorted.commands.back().depthTest != c.depthTest) {
                WorldDrawCmd nc = c;
                nc.firstIndex = static_cast<uint32_t>(sorted.indices.size());
                nc.indexCount = 0;
                sorted.commands.push_back(nc);
            }
            uint32_t n = std::min<uint32_t>(6, c.firstIndex + c.indexCount - q.first);
            for (uint32_t k = 0; k < n; ++k) sorted.indices.push_back(b.list.indices[q.first + k]);
            sorted.commands.back().indexCount += n;
        }
        stats_.worldQuads += static_cast<int>(quads.size());
        b.list = std::move(sorted);
        // Whole sources are ordered by their mean depth. Quads of two sources are not interleaved,
        // even where the sources overlap in depth.
        b.depth = quads.empty() ? 0 : sum / static_cast<float>(quads.size());
        built.push_back(std::move(b));
    }
    std::stable_sort(built.begin(), built.end(),
                     [](const Built& a, const Built& b) { return a.depth > b.depth; });

    glEnable(GL_BLEND);
    // Alpha has its own factors so the target gathers coverage: 0.5 over an empty pixel stores
    // 0.5, where the colour factors would store 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Quads are still tested against the meshes but write no depth, so a transparent one cannot
    // hide another drawn after it.
    glDepthMask(GL_FALSE);
    glUseProgram(world_.id);
    SetUniform(world_.U("uViewProj"), viewProj);
    SetUniform(world_.U("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    for (const Built& b : built) {
        StreamWorld(b.list);
        for (const WorldDrawCmd& c : b.list.commands) {
            if (c.depthTest)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
            SetUniform(world_.U("uAlphaMask"), c.alphaMask ? 1 : 0);
            glBindTexture(GL_TEXTURE_2D, TextureId(c.texture));
            // With an index buffer bound, the pointer argument is a byte offset into it, hence the
            // multiplication by the index size.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * sizeof(uint32_t)));
            ++stats_.drawCalls;
        }
    }
    // The next camera depends on this: glClear skips depth while the mask is off, and
    // DrawShadowMap clears before it sets the mask itself.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

// Draws the UI sources into the window in pixel units, after the cameras, with depth testing off
// so draw order alone decides what is on top.
void Renderer::DrawUi(int width, int height) {
    if (!ok_) return;
    std::vector<UiSource*> sources = uiSources_;
    for (UiSource* s : app_.FindObjectsOfType<UiSource>())
        if (std::find(sources.begin(), sources.end(), s) == sources.end()) sources.push_back(s);
    if (sources.empty()) return;
    // Lower UiOrder goes first and ends up underneath. On ties, registered sources come before
    // those found among the objects.
    std::stable_sort(sources.begin(), sources.end(),
                     [](UiSource* a, UiSource* b) { return a->UiOrder() < b->UiOrder(); });

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui_.id);
    int loc = ui_.U("uScreen");
    if (loc >= 0) glUniform2f(loc, static_cast<float>(width), static_cast<float>(height));
    SetUniform(ui_.U("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    // Bound once before the loop; the index buffer binds inside it are recorded in this vertex
    // array.
    glBindVertexArray(uiVao_);
    for (UiSource* s : sources) {
        // One list serves all sources in turn, so each is uploaded and drawn before the next one
        // fills it.
        uiList_.Clear();
        s->BuildUi(width, height, uiList_);
        if (uiList_.indices.empty()) continue;
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiList_.vertices.size() * sizeof(UiVertex)),
                     uiList_.vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(uiList_.indices.size() * sizeof(uint32_t)),
                     uiList_.indices.data(), GL_STREAM_DRAW);
        for (const UiDrawCmd& c : uiList_.commands) {
            if (c.indexCount == 0) continue;
            if (c.clip) {
                if (c.clipRect.width <= 0 || c.clipRect.height <= 0) continue;  // clipped away entirely
                glEnable(GL_SCISSOR_TEST);
                // Rounds outwards so partly covered pixels stay visible: x 10.4 with width 5.2
                // gives pixels 10 to 16, 6 wide. GL measures the scissor box from the bottom left
                // and y is not flipped here, so clipRect must use that origin.
                auto x0 = static_cast<GLint>(std::floor(c.clipRect.x)),
                     y0 = static_cast<GLint>(std::floor(c.clipRect.y));
                auto x1 = static_cast<GLint>(std::ceil(c.clipRect.x + c.clipRect.width));
                auto y1 = static_cast<GLint>(std::ceil(c.clipRect.y + c.clipRect.height));
                glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            SetUniform(ui_.U("uAlphaMask"), c.alphaMask ? 1 : 0);
            glBindTexture(GL_TEXTURE_2D, TextureId(c.texture));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * sizeof(uint32_t)));
            ++stats_.drawCalls;
            ++stats_.uiCommands;
        }
    }
    // A scissor box left on would also limit the clears of the next frame.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

// Reads the window's back buffer as RGBA, bottom row first. Call it before the buffers are
// swapped, as the back buffer is undefined afterwards. Negative sizes count as 0, and without a
// context the pixels are all zero.
std::vector<uint8_t> Renderer::ReadFramebuffer(int& width, int& height) {
    Screen& screen = app_.Service<Screen>();
    width = screen.width;
    height = screen.height;
    std::vector<uint8_t> px(static_cast<size_t>(std::max(0, width)) *
                            static_cast<size_t>(std::max(0, height)) * 4);
    if (!HaveContext() || px.empty()) return px;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// Counts y from the bottom edge, as GL does. Positions outside the window, or a missing context,
// give the clear colour instead of an error. Bytes 0 to 255 become 0 to 1.
Color Renderer::ReadPixel(int x, int y) {
    Screen& screen = app_.Service<Screen>();
    if (!HaveContext() || x < 0 || y < 0 || x >= screen.width || y >= screen.height) return Color::Clear();
    uint8_t p[4] = {};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

bool Renderer::Screenshot(const std::string& path) {
    int w = 0, h = 0;
    std::vector<uint8_t> px = ReadFramebuffer(w, h);
    // The context is tested again because ReadFramebuffer returns a full-sized block of zeros
    // without one, which would otherwise be saved as a black picture.
    if (!HaveContext() || px.empty()) {
        app_.log.Error("Screenshot \"" + path + "\": nothing to read");
        return false;
    }
    // Blending leaves varying alpha values in the buffer, which would make parts of the saved
    // image see-through. Alpha is the fourth byte of each pixel, hence the start at 3.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // the window is opaque
    if (!WritePng(path, w, h, px)) {
        app_.log.Error("Screenshot \"" + path + "\" could not be written");
        return false;
    }
    app_.log.Message("Screenshot saved to " + path);
    return true;
}

}  // namespace eng

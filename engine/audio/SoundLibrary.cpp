/*
 * Looks each sound up by a text key under one mutex and, on a miss, runs the caller's decoder
 * before letting go, so threads that ask for the same sound at once make it once. Nothing here
 * removes an entry, so the counts and the byte total only grow.
 */
#include "engine/audio/SoundLibrary.h"

#include <bit>
#include <cstdio>

namespace eng {

namespace {

uint64_t Fnv1a(std::string_view bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace

std::shared_ptr<const SoundLibrary::Pcm> SoundLibrary::Get(std::string_view path, std::string_view file,
                                                           int rate, int channels, float pitch,
                                                           const Decode& decode) {
    char tail[96];
    // The pitch goes in as its bit pattern: 1.0f gives 3f800000, and two pitches that decimal
    // rounding would print alike still get separate entries.
    std::snprintf(tail, sizeof tail, "|%zu|%016llx|%d|%d|%08x", file.size(),
                  static_cast<unsigned long long>(Fnv1a(file)), rate, channels,
                  std::bit_cast<uint32_t>(pitch));
    std::string key(path);
    key += tail;
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(key); it != entries_.end()) return it->second;
    std::shared_ptr<const Pcm> made = decode ? decode() : nullptr;
    if (!made) return nullptr;
    ++(pitch == 1 ? decodes_ : copies_);
    bytes_ += made->size() * sizeof(int16_t);
    entries_.emplace(std::move(key), made);
    return made;
}

int SoundLibrary::decodes() const {
    std::lock_guard lock(mutex_);
    return decodes_;
}

int SoundLibrary::copies() const {
    std::lock_guard lock(mutex_);
    return copies_;
}

size_t SoundLibrary::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

}  // namespace eng

/*
 * Fills the remote tuning fields from Analytics and applies the remote level order to the game's
 * level list. Init and Describe both walk kRemoteKeys, so a key added there with a field is read
 * and described without a change here. Init reads the keys first, because SetLevelList works on
 * the remote_level_order text they deliver, and reports ready last. The order text is parsed apart
 * from the scene, and only positions that exist in the authored list reach the target.
 */
#include "sdk/analytics/RemoteManager.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "engine/core/App.h"
#include "engine/core/Text.h"
#include "engine/platform/Files.h"
#include "sdk/analytics/Analytics.h"

namespace TavoSdk {
namespace {

// The level flow replays templates from the fifth one on once the list is used up.
constexpr size_t kLevelsTheFlowNeeds = 5;

using eng::TrimBlanks;

std::optional<long long> ParsePiece(std::string_view piece) {
    piece = TrimBlanks(piece);
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    // A lone sign ends up empty here. Ten digits at most keep the value at or below 9999999999, so
    // the sum below cannot overflow a long long.
    if (piece.empty() || piece.size() > 10) return std::nullopt;
    long long value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

}  // namespace

// With a count of 6, "4, 0,9,x" gives positions 4 and 0 and skips "9" and "x". An empty result
// differs from nullopt: an order was given, but nothing in it was valid.
std::optional<std::vector<int>> ParseLevelOrder(std::string_view text, int count,
                                                std::vector<std::string>* skipped) {
    if (text.empty() || text == "error") return std::nullopt;
    std::vector<int> positions;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string_view piece =
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        auto value = ParsePiece(piece);
        // The range is checked on the long long, before the cast, so narrowing to int loses
        // nothing.
        if (value && *value >= 0 && *value < count)
            positions.push_back(static_cast<int>(*value));
        else if (skipped)
            skipped->emplace_back(piece);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return positions;
}

namespace {

// A field holds what its key is read as: the field alternative follows the fallback's.
constexpr bool FieldMatchesFallback(const RemoteKey& k) {
    // RemoteField lists the same types as RemoteValue behind a leading monostate, hence the + 1:
    // an int fallback has index 1 and an int field index 2.
    return std::holds_alternative<std::monostate>(k.field) ? k.fieldName.empty()
                                                           : k.field.index() == k.fallback.index() + 1;
}
// Init relies on this: with a mismatch its std::get would throw at run time.
static_assert(std::all_of(std::begin(kRemoteKeys), std::end(kRemoteKeys), FieldMatchesFallback),
              "a remote key's field must have the type of its fallback");

template <class V>
V ReadRemoteKey(std::string_view key, V fallback) {
    const std::string name(key);
    if constexpr (std::is_same_v<V, bool>) return Analytics::GetRemoteBoolValue(name, fallback);
    if constexpr (std::is_same_v<V, int>) return Analytics::GetRemoteIntValue(name, fallback);
    if constexpr (std::is_same_v<V, float>) return Analytics::GetRemoteFloatValue(name, fallback);
}

std::string ReadRemoteKey(std::string_view key, std::string_view fallback) {
    return Analytics::GetRemoteStringValue(std::string(key), std::string(fallback));
}

}  // namespace

void RemoteManager::Describe(eng::Fields<RemoteManager>& f) {
    f("useRemote", &RemoteManager::useRemote);
    for (const RemoteKey& k : kRemoteKeys)
        std::visit(
            [&](auto field) {
                if constexpr (!std::is_same_v<decltype(field), std::monostate>)
                    f(std::string(k.fieldName).c_str(), field);
            },
            k.field);
    f("isReady", &RemoteManager::isReady);
}

void RemoteManager::Init() {
    // With useRemote off the fields keep their authored values, but the level order is still
    // applied and ready still reported.
    if (useRemote)
        for (const RemoteKey& k : kRemoteKeys)
            std::visit(
                [&](auto field) {
                    if constexpr (!std::is_same_v<decltype(field), std::monostate>) {
                        using V = std::remove_reference_t<decltype(this->*field)>;
                        using Fallback =
                            std::conditional_t<std::is_same_v<V, std::string>, std::string_view, V>;
                        this->*field = ReadRemoteKey(k.key, std::get<Fallback>(k.fallback));
                    }
                },
                k.field);
    // Comes before the ready report, so that code waiting for ready finds the final level list.
    SetLevelList();
    SetStatus(Status::ready);
    isReady = true;
}

void RemoteManager::SetLevelList() {
    LevelListTarget* target = app().FindFirstObjectOfType<LevelListTarget>(true);
    int count = target ? target->AuthoredLevelCount() : 0;
    std::vector<std::string> skipped;
    auto positions = ParseLevelOrder(remote_level_order, count, &skipped);
    // Tested before the missing target, so a game without a level list logs nothing when no order
    // was given.
    if (!positions) return;
    if (!target) {
        Log("No level list to reorder; level_order ignored.");
        return;
    }
    for (const std::string& piece : skipped)
        Log("level_order: skipped \"" + eng::LogSafe(piece, 32) + "\" (not a level position)");
    if (positions->empty()) {
        // An empty list would leave the game without levels: keep the authored one.
        Log("level_order names no valid level; the authored level list stays.");
        return;
    }
    // A short order is only logged; it is still applied below.
    if (positions->size() < kLevelsTheFlowNeeds)
        Log("level_order has fewer than " + std::to_string(kLevelsTheFlowNeeds) + " levels.");
    target->ReplaceLevelList(*positions);
}

}  // namespace TavoSdk

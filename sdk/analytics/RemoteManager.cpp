/*
 * Pulls the remote settings through Analytics into plain fields once, then turns the level order
 * text into positions and hands them to the live LevelListTarget. Init drives the sequence: reads
 * first, then SetLevelList, and only then the ready status and flag. ParseLevelOrder does the text
 * work without touching the scene, so a bad piece costs one entry and not the whole order.
 */
#include "sdk/analytics/RemoteManager.h"

#include "engine/core/App.h"
#include "engine/core/Text.h"
#include "engine/platform/Files.h"
#include "sdk/analytics/Analytics.h"

namespace TavoSdk {
namespace {

// The level flow replays templates from the fifth one on once the list is used up.
constexpr size_t kLevelsTheFlowNeeds = 5;

using eng::TrimBlanks;

// Accepts blanks around the number and one leading sign, but no blank between sign and digits: "
// +3 " gives 3, "- 3" gives nullopt.
std::optional<long long> ParsePiece(std::string_view piece) {
    piece = TrimBlanks(piece);
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    // Ten digits at most, leading zeros included, keep the sum below within long long; the
    // caller's range check then makes the narrowing to int lossless.
    if (piece.empty() || piece.size() > 10) return std::nullopt;
    long long value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

}  // namespace

std::optional<std::vector<int>> ParseLevelOrder(std::string_view text, int count,
                                                std::vector<std::string>* skipped) {
    // "error" is the fallback Init passes for a missing key, so both texts mean that no order was
    // given. That differs from an empty vector, which means an order without a usable position.
    if (text.empty() || text == "error") return std::nullopt;
    std::vector<int> positions;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string_view piece =
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        auto value = ParsePiece(piece);
        if (value && *value >= 0 && *value < count)
            positions.push_back(static_cast<int>(*value));
        else if (skipped)
            skipped->emplace_back(piece);
        // The test comes after the piece is handled so that the last one counts too. With count 3,
        // "2,,7,0" gives {2, 0} and skips "" and "7"; a trailing comma adds one more empty piece.
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return positions;
}

void RemoteManager::Init() {
    // With useRemote off, the fields keep the values they already hold, and SetLevelList still
    // applies whatever remote_level_order contains.
    if (useRemote) {
        remote_overworld_on_off = Analytics::GetRemoteBoolValue("overworld_on_off", false);
        remote_skiplevel_on_off = Analytics::GetRemoteBoolValue("skiplevel_on_off", false);
        remote_level_order = Analytics::GetRemoteStringValue("level_order", "error");
        remote_watchandget_interval = Analytics::GetRemoteIntValue("watchandget_interval", 0);
        remote_instantoffer_interval = Analytics::GetRemoteIntValue("instantoffer_interval", 0);
        remote_overworld_sensivity = Analytics::GetRemoteFloatValue("overworld_sensivity", 0);
        remote_direct_inter_on_off = Analytics::GetRemoteBoolValue("direct_inter_on_off", false);
        remote_endpanel_duration = Analytics::GetRemoteFloatValue("endpanel_duration", 0);
        remote_afterclaim_duration = Analytics::GetRemoteFloatValue("aferclaim_duration", 0);
    }
    SetLevelList();
    SetStatus(Status::ready);
    isReady = true;
}

void RemoteManager::SetLevelList() {
    LevelListTarget* target = app().FindFirstObjectOfType<LevelListTarget>(true);
    int count = target ? target->AuthoredLevelCount() : 0;
    std::vector<std::string> skipped;
    auto positions = ParseLevelOrder(remote_level_order, count, &skipped);
    // Leaving before the target check keeps the log quiet when no order was requested.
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
    if (positions->size() < kLevelsTheFlowNeeds)
        Log("level_order has fewer than " + std::to_string(kLevelsTheFlowNeeds) + " levels.");
    target->ReplaceLevelList(*positions);
}

}  // namespace TavoSdk

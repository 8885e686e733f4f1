/*
 * Keeps the settings the dashboard changes: the served copy of the remote document and the fill
 * rate. Open prepares the folder and loads the saved rate; RemoteText and SaveSwitches then bring
 * the copy up to date through Refresh before they use it, and file writes go through WriteFile.
 * The public methods that touch this state take mutex_ and the private helpers count on it being
 * held. The mutex is not recursive, so a locking method must not call another one.
 */
#include "devserver/Controls.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace devsrv {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // nullopt means the file could not be opened; an empty file gives an empty text.
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WholeNumber(const std::string& text, int low, int high) {
    // Six digits at most keeps std::stoi far from overflow, the largest input being 999999.
    // Leading zeros count as digits, and signs or spaces are refused.
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    int v = std::stoi(text);
    return v >= low && v <= high;
}

}  // namespace

const std::vector<RemoteSwitch>& RemoteSwitches() {
    // The keys are the member names written into and read from the remote document. For a flag,
    // validation looks only at "0" and "1"; low and high are still sent to the page.
    static const std::vector<RemoteSwitch> kSwitches = {
        {"overworld_on_off", "Level map between levels", true, 0, 1},
        {"ads_interval", "Seconds between interstitials", false, 0, 3600},
        {"instantoffer_interval", "Instant offer on every Nth level (0: never)", false, 0, 1000},
        {"watchandget_interval", "Won levels that fill the gift box (0: off)", false, 0, 1000},
        {"direct_inter_on_off", "Direct mode: the end panel moves on by itself", true, 0, 1},
    };
    return kSwitches;
}

Controls::Controls(std::string shippedPath, std::string stateDir)
    : shippedPath_(std::move(shippedPath)), stateDir_(std::move(stateDir)) {}

std::string Controls::remotePath() const {
    return stateDir_.empty() ? shippedPath_ : (fs::path(stateDir_) / "remote-config.json").string();
}

bool Controls::Open(std::string& error) {
    // Without a folder nothing is loaded, so the fill rate starts unset.
    if (stateDir_.empty()) return true;
    std::error_code ec;
    fs::create_directories(stateDir_, ec);
    if (ec || !fs::is_directory(stateDir_)) {
        error = "cannot make the state folder " + stateDir_ + ": " + ec.message();
        return false;
    }
    std::lock_guard lock(mutex_);
    // A missing file, broken JSON or a rate outside 0 to 1 leaves the rate unset and does not stop
    // the server from starting.
    if (auto text = Slurp((fs::path(stateDir_) / "stand-ins.json").string())) {
        auto j = nlohmann::json::parse(*text, nullptr, false);
        if (j.is_object() && j.contains("fillRate") && j["fillRate"].is_number()) {
            double v = j["fillRate"].get<double>();
            if (v >= 0 && v <= 1) fillRate_ = v;
        }
    }
    return Refresh(error);
}

bool Controls::Refresh(std::string& error) {
    // The copy follows the shipped document whenever that was edited after it (make's rule), so an
    // edit of the shipped file applies at the game's next start as it always did.
    std::error_code ec;
    fs::path copy = remotePath();
    // When the shipped document is missing, an existing copy stays in service.
    if (stateDir_.empty() || !fs::exists(shippedPath_, ec)) return true;
    // Shipped at 10:05 and copy at 10:00 means stale; a dashboard save at 10:10 makes the copy the
    // newer one, so its edits last until the shipped file is changed again.
    bool stale =
        !fs::exists(copy, ec) || fs::last_write_time(shippedPath_, ec) > fs::last_write_time(copy, ec);
    if (!stale) return true;
    if (!CopyShipped(error)) return false;
    std::fprintf(stderr, "devserver: remote document %s made from %s\n", copy.c_str(), shippedPath_.c_str());
    return true;
}

std::optional<std::string> Controls::RemoteText() {
    std::lock_guard lock(mutex_);
    std::string error;
    // A failed refresh is only logged: the copy already there is still returned.
    if (!Refresh(error)) std::fprintf(stderr, "devserver: %s\n", error.c_str());
    return Slurp(remotePath());
}

// Called with mutex_ held, because the temporary name depends only on the path and two writers
// would share it.
bool Controls::WriteFile(const std::string& path, const std::string& text, std::string& error) const {
    // Written beside and renamed over, so the game never reads half a document.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing before the check brings a write error to light while the old file is still in
        // place. The enclosing block closes the stream before the rename.
        if (!out.flush()) {
            error = "cannot write " + tmp;
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        error = "cannot replace " + path + ": " + ec.message();
        return false;
    }
    return true;
}

bool Controls::CopyShipped(std::string& error) {
    auto text = Slurp(shippedPath_);
    if (!text) {
        error = "the shipped document " + shippedPath_ + " is missing";
        return false;
    }
    return WriteFile(remotePath(), *text, error);
}

bool Controls::RestoreShipped(std::string& error) {
    if (stateDir_.empty()) return true;  // the shipped document is the one served
    std::lock_guard lock(mutex_);
    return CopyShipped(error);
}

bool Controls::SaveSwitches(const std::map<std::string, std::string>& values, std::string& error) {
    // The whole set is checked before the file is touched, so one bad name or value leaves
    // everything as it was.
    for (const auto& [key, value] : values) {
        const RemoteSwitch* s = nullptr;
        for (const RemoteSwitch& r : RemoteSwitches())
            if (key == r.key) s = &r;
        if (!s) {
            error = "not a switch the dashboard sets: " + key.substr(0, 40);
            return false;
        }
        bool ok = s->flag ? (value == "0" || value == "1") : WholeNumber(value, s->low, s->high);
        if (!ok) {
            error =
                std::string(s->key) + (s->flag ? " must be 0 or 1"
                                               : " must be a whole number from " + std::to_string(s->low) +
                                                     " to " + std::to_string(s->high));
            return false;
        }
    }
    std::lock_guard lock(mutex_);
    // Must come before the edit: saving makes the copy newer than the shipped document, which
    // would hide a shipped change not yet taken over.
    if (!Refresh(error)) return false;
    auto text = Slurp(remotePath());
    // ordered_json keeps the members in the document's own order when the copy is written back. A
    // missing copy starts as an empty object.
    auto doc = text ? nlohmann::ordered_json::parse(*text, nullptr, false) : nlohmann::ordered_json::object();
    if (!doc.is_object()) {
        error = remotePath() + " is not a JSON object; restore the shipped document first";
        return false;
    }
    // The game reads every value as text, whatever JSON type it is sent as: keep them texts.
    for (const auto& [key, value] : values) doc[key] = value;
    return WriteFile(remotePath(), doc.dump(2) + "\n", error);
}

std::optional<double> Controls::fillRate() const {
    std::lock_guard lock(mutex_);
    return fillRate_;
}

bool Controls::SetFillRate(std::optional<double> rate, std::string& error) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (rate && !(*rate >= 0 && *rate <= 1)) {
        error = "the fill rate is a number from 0 to 1";
        return false;
    }
    std::lock_guard lock(mutex_);
    fillRate_ = rate;
    if (stateDir_.empty()) return true;
    nlohmann::json j = nlohmann::json::object();
    // An unset rate is saved as an object without the member, which Open reads back as unset.
    if (rate) j["fillRate"] = *rate;
    return WriteFile((fs::path(stateDir_) / "stand-ins.json").string(), j.dump(2) + "\n", error);
}

}  // namespace devsrv

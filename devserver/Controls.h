#pragma once
// Controls: what the dashboard changes for the game's next launch, kept in a folder of its own so
// it outlasts the server (`make run` starts a fresh one with every game):
//   remote-config.json  the server's copy of the remote document, served at /remote-config. It is
//                       made from the shipped document (devserver/remote-config.json) when missing,
//                       and made again whenever the shipped one is edited after it (checked at
//                       every read, so an edit of the shipped file applies at the game's next start).
//   stand-ins.json      settings of the game's own stand-ins that the launcher passes to the game
//                       (the mediation stand-in's fill rate); absent: the game's settings apply.
// Without a folder the shipped document itself is served and edited, and the fill rate lasts as
// long as the server (the tests run so).

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devsrv {

/// One switch of the remote document the dashboard edits: values are texts, as the document holds them.
struct RemoteSwitch {
    const char* key;
    const char* label;
    bool flag;  ///< "0" or "1"; else a whole number from `low` to `high`
    int low, high;
};

/// The switches the dashboard's form offers, in its order.
const std::vector<RemoteSwitch>& RemoteSwitches();

class Controls {
public:
    Controls(std::string shippedPath, std::string stateDir);

    /// Create the folder and bring the copy up to date. False, `error` set, when the folder cannot be
    /// made; a missing shipped document is not an error (the route answers 500 until there is one).
    bool Open(std::string& error);

    /// The file /remote-config serves.
    std::string remotePath() const;
    const std::string& shippedPath() const { return shippedPath_; }
    /// The served document's text (the copy made again first if the shipped one is newer),
    /// nullopt when it is missing.
    std::optional<std::string> RemoteText();
    /// Set the switches named in `values` (others stay) and save the copy. False, `error` set, when a
    /// name is not a switch, a value is out of range or the copy is not a JSON object.
    bool SaveSwitches(const std::map<std::string, std::string>& values, std::string& error);
    /// Make the copy from the shipped document again.
    bool RestoreShipped(std::string& error);

    /// The fill rate the launcher passes to the game; nullopt: the game's own setting.
    std::optional<double> fillRate() const;
    /// `rate` from 0 to 1, or nullopt to leave it to the game; saved with the folder's settings.
    bool SetFillRate(std::optional<double> rate, std::string& error);

private:
    bool Refresh(std::string& error);  ///< with mutex_ held
    bool CopyShipped(std::string& error);
    bool WriteFile(const std::string& path, const std::string& text, std::string& error) const;

    std::string shippedPath_, stateDir_;
    mutable std::mutex mutex_;
    std::optional<double> fillRate_;
};

}  // namespace devsrv

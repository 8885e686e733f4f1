#pragma once
// Facts about the device and the few things the game asks of it: a stable install id, the
// system language, app identity, opening links and haptics.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/Host.h"

namespace eng {

class Paths;
class Settings;

/// The engine's language list; the names are sent to servers as they stand.
enum class Language {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown
};

/// "English", "ChineseSimplified", ... exactly as the enum member is spelled.
std::string_view LanguageName(Language language);

/// Map a POSIX or BCP 47 locale ("zh_CN.UTF-8", "pt_BR", "zh-Hant-TW", "sr_RS@latin") to the
/// list. Chinese by script or region: Hans/CN/SG simplified, Hant/TW/HK/MO traditional, else
/// Chinese. "C", "POSIX", empty and unlisted languages give Unknown.
Language LanguageFromLocale(std::string_view locale);

/// True for an absolute http or https URL (scheme in any case) with a well-formed host, optional
/// port, no user part and no spaces or control bytes. Everything else is refused by OpenURL.
bool IsOpenableUrl(std::string_view url);

struct DeviceOptions {
    /// Locale used instead of the environment's (tests); nullopt: LC_ALL, LC_MESSAGES, LANG.
    std::optional<std::string> locale;
};

class Device {
public:
    /// `paths` and `settings` must outlive the Device (the Platform bundle owns all three).
    Device(const Paths& paths, const Settings& settings, DeviceOptions options = {});

    /// A random UUID made on first use and kept in the persistent file "device_id"; the same in
    /// every run of this install. A missing or damaged file gets a new id (logged when damaged).
    const std::string& UniqueId();

    Language SystemLanguage() const;
    std::string_view SystemLanguageName() const { return LanguageName(SystemLanguage()); }

    /// Settings "app.version", "app.bundleId", "app.productName".
    std::string AppVersion() const;
    std::string BundleId() const;
    std::string ProductName() const;

    /// Open an http(s) link in the browser or store app, without waiting. Other URLs are refused
    /// with a warning. Setting "platform.openUrl": "desktop" hands it to the system opener, "log"
    /// only logs "OpenURL: <url>". True when the URL was handed on.
    bool OpenURL(std::string_view url);
    /// Called with every URL that OpenURL hands on, in either mode (tests record them here).
    void SetUrlRecorder(std::function<void(const std::string&)> recorder) {
        urlRecorder_ = std::move(recorder);
    }

    /// A medium-impact haptic pulse ("Haptic: medium" in the log on desktop).
    void HapticPulse();

private:
    const Paths& paths_;
    const Settings& settings_;
    DeviceOptions options_;
    std::optional<std::string> uniqueId_;
    std::function<void(const std::string&)> urlRecorder_;
    host::UrlOpener opener_;
};

}  // namespace eng

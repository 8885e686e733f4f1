/*
 * Gives the app facts about the device and the build it runs as, and opens web links on its
 * behalf. Free functions hold the string rules: mapping a locale to a Language, recognising a UUID
 * and deciding whether a URL may be opened; Device combines them with files, settings and the
 * host. The device id is read or made on the first request and then kept in memory, while the
 * language and the settings are looked up again on each call. A link has to pass the URL check
 * before it is recorded or handed to the opener.
 */
#include "engine/platform/Device.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <random>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Settings.h"

namespace eng {
namespace {

// LanguageName indexes this by the enum's value, so the entries must stand in the order of
// Language. The assertion below compares the counts and cannot see two names swapped.
constexpr std::array<std::string_view, 43> kLanguageNames = {"Afrikaans",
                                                             "Arabic",
                                                             "Basque",
                                                             "Belarusian",
                                                             "Bulgarian",
                                                             "Catalan",
                                                             "Chinese",
                                                             "Czech",
                                                             "Danish",
                                                             "Dutch",
                                                             "English",
                                                             "Estonian",
                                                             "Faroese",
                                                             "Finnish",
                                                             "French",
                                                             "German",
                                                             "Greek",
                                                             "Hebrew",
                                                             "Hungarian",
                                                             "Icelandic",
                                                             "Indonesian",
                                                             "Italian",
                                                             "Japanese",
                                                             "Korean",
                                                             "Latvian",
                                                             "Lithuanian",
                                                             "Norwegian",
                                                             "Polish",
                                                             "Portuguese",
                                                             "Romanian",
                                                             "Russian",
                                                             "SerboCroatian",
                                                             "Slovak",
                                                             "Slovenian",
                                                             "Spanish",
                                                             "Swedish",
                                                             "Thai",
                                                             "Turkish",
                                                             "Ukrainian",
                                                             "Vietnamese",
                                                             "ChineseSimplified",
                                                             "ChineseTraditional",
                                                             "Unknown"};
static_assert(kLanguageNames.size() == static_cast<size_t>(Language::Unknown) + 1);

// ISO 639-1 codes, plus the retired ones older systems still report (iw, in, sh).
constexpr std::pair<std::string_view, Language> kLanguageCodes[] = {
    {"af", Language::Afrikaans},     {"ar", Language::Arabic},        {"eu", Language::Basque},
    {"be", Language::Belarusian},    {"bg", Language::Bulgarian},     {"ca", Language::Catalan},
    {"cs", Language::Czech},         {"da", Language::Danish},        {"nl", Language::Dutch},
    {"en", Language::English},       {"et", Language::Estonian},      {"fo", Language::Faroese},
    {"fi", Language::Finnish},       {"fr", Language::French},        {"de", Language::German},
    {"el", Language::Greek},         {"he", Language::Hebrew},        {"iw", Language::Hebrew},
    {"hu", Language::Hungarian},     {"is", Language::Icelandic},     {"id", Language::Indonesian},
    {"in", Language::Indonesian},    {"it", Language::Italian},       {"ja", Language::Japanese},
    {"ko", Language::Korean},        {"lv", Language::Latvian},       {"lt", Language::Lithuanian},
    {"nb", Language::Norwegian},     {"nn", Language::Norwegian},     {"no", Language::Norwegian},
    {"pl", Language::Polish},        {"pt", Language::Portuguese},    {"ro", Language::Romanian},
    {"ru", Language::Russian},       {"sr", Language::SerboCroatian}, {"hr", Language::SerboCroatian},
    {"bs", Language::SerboCroatian}, {"sh", Language::SerboCroatian}, {"sk", Language::Slovak},
    {"sl", Language::Slovenian},     {"es", Language::Spanish},       {"sv", Language::Swedish},
    {"th", Language::Thai},          {"tr", Language::Turkish},       {"uk", Language::Ukrainian},
    {"vi", Language::Vietnamese},
};

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which bytes above 0x7f can have where char is signed.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsAlpha(std::string_view s) {
    for (char c : s)
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return !s.empty();
}

// Empty text is false, which is how IsPort turns down a host followed by a bare colon.
bool IsDigits(std::string_view s) {
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return !s.empty();
}

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Expects lower-case subtags. The script outranks the region, so zh-Hant-CN is Traditional; the
// region decides when there is no known script, and plain zh stays the general Chinese.
Language ChineseFor(std::string_view script, std::string_view region) {
    if (script == "hans") return Language::ChineseSimplified;
    if (script == "hant") return Language::ChineseTraditional;
    if (region == "cn" || region == "sg") return Language::ChineseSimplified;
    if (region == "tw" || region == "hk" || region == "mo") return Language::ChineseTraditional;
    return Language::Chinese;
}

bool IsHostLabel(std::string_view label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

// The length limit applies after one trailing dot is dropped. Empty labels fail in IsHostLabel, so
// "a..b" is refused, and so is "a..", where a second dot is left over.
bool IsRegisteredName(std::string_view host) {
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);  // fully qualified form
    if (host.empty() || host.size() > 253) return false;
    size_t start = 0;
    for (;;) {
        size_t dot = host.find('.', start);
        if (!IsHostLabel(host.substr(start, dot == std::string_view::npos ? dot : dot - start))) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

// Checks the characters rather than the grammar: hex digits, colons, and dots for an embedded IPv4
// tail, with at least one colon. "::1" passes and "1234" does not.
bool IsIpv6Literal(std::string_view inside) {
    if (inside.size() < 2 || inside.find(':') == std::string_view::npos) return false;
    for (char c : inside)
        if (!IsHex(c) && c != ':' && c != '.') return false;
    return true;
}

// The digit count is limited before std::stoi runs, so the value is at most 99999 and cannot
// overflow an int. Port 0 passes.
bool IsPort(std::string_view port) {
    if (!IsDigits(port) || port.size() > 5) return false;
    return std::stoi(std::string(port)) <= 65535;
}

// Dashes at 8, 13, 18 and 23 give the groups 8-4-4-4-12. Either letter case and any version digit
// are accepted.
bool IsUuid(std::string_view s) {
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !IsHex(s[i])) return false;
    }
    return true;
}

std::string NewUuid() {
    std::random_device entropy;  // the OS generator, not the App's seeded one: ids must differ per install
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); i += 4) {
        // Each draw fills four bytes, lowest first: 0x04030201 is stored as 01 02 03 04.
        uint32_t word = entropy();
        for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
    }
    // The top four bits are replaced and the rest stay random: 0xab becomes 0x4b. In byte 8 only
    // the top two go, so 0xff becomes 0xbf.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4: random
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A dash before bytes 4, 6, 8 and 10 lands at characters 8, 13, 18 and 23, where IsUuid
        // looks for it.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 0x0f]);
    }
    return out;
}

}  // namespace

std::string_view LanguageName(Language language) {
    auto index = static_cast<size_t>(language);
    return index < kLanguageNames.size() ? kLanguageNames[index] : "Unknown";
}

// Splits at "_" or "-": the first part is the language, and later parts are told apart by shape,
// four letters for a script, two letters or three digits for a region, the first of each winning.
// "zh_Hant-HK" yields zh, hant and hk, and so ChineseTraditional. Only Chinese looks at script and
// region; "pt-BR" is just Portuguese.
Language LanguageFromLocale(std::string_view locale) {
    // Drop the codeset and modifier: "sr_RS.UTF-8@latin" -> "sr_RS".
    locale = locale.substr(0, locale.find_first_of(".@"));
    std::string language, script, region;
    size_t start = 0;
    // With <= an empty locale still gets one pass and leaves the language empty. The last part
    // moves start to size + 1, which ends the loop.
    for (int part = 0; start <= locale.size(); ++part) {
        size_t end = locale.find_first_of("_-", start);
        if (end == std::string_view::npos) end = locale.size();
        std::string tag = Lower(locale.substr(start, end - start));
        if (part == 0)
            language = tag;
        else if (tag.size() == 4 && IsAlpha(tag) && script.empty())
            script = tag;
        else if (((tag.size() == 2 && IsAlpha(tag)) || (tag.size() == 3 && IsDigits(tag))) && region.empty())
            region = tag;
        start = end + 1;
    }
    if (language == "zh") return ChineseFor(script, region);
    for (const auto& [code, value] : kLanguageCodes)
        if (code == language) return value;
    return Language::Unknown;  // includes "c", "posix" and ""
}

// Accepts http and https with a well-formed host and an optional port, testing characters, scheme,
// slashes and host in turn. Path, query and fragment are only screened for spaces and control
// characters.
bool IsOpenableUrl(std::string_view url) {
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme = Lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return false;
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return false;
    rest.remove_prefix(2);
    // The host part ends at the first slash, question mark or hash, so an "@" or a colon later in
    // the path does not count.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return false;  // "http://bank.com@evil.com"

    std::string_view host = authority, port;
    // An IPv6 address contains colons, so it has to be handled before the search for a port colon.
    // In "[::1]:8080" the inside is "::1" and what follows the bracket is ":8080".
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos || !IsIpv6Literal(authority.substr(1, close - 1))) return false;
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
            if (!IsPort(port)) return false;
        }
        return true;
    }
    size_t portColon = authority.rfind(':');
    if (portColon != std::string_view::npos) {
        host = authority.substr(0, portColon);
        port = authority.substr(portColon + 1);
        if (!IsPort(port)) return false;
    }
    return IsRegisteredName(host);
}

Device::Device(const Paths& paths, const Settings& settings, DeviceOptions options)
    : paths_(paths), settings_(settings), options_(std::move(options)) {}

// Looks in memory, then in the file, then makes a new id and stores it. Only a file that was read
// but holds no UUID gets the damage warning. Trailing white space is cut because the id is written
// with a newline. An id stored in capitals is returned in lower case, and the file is left as it
// is.
const std::string& Device::UniqueId() {
    if (uniqueId_) return *uniqueId_;
    std::string path = paths_.PersistentPath("device_id");
    if (std::optional<std::string> text = ReadWholeFile(path)) {
        std::string id = *text;
        while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
        if (IsUuid(id)) {
            uniqueId_ = Lower(id);
            return *uniqueId_;
        }
        LogWarning("Device: " + path + " is damaged; making a new device id");
    }
    uniqueId_ = NewUuid();
    // On failure the id still holds for this run; the error is already logged.
    WriteFileAtomic(path, *uniqueId_ + "\n");
    return *uniqueId_;
}

// A locale given in the options takes the place of the host's, even an empty one, which then reads
// as Unknown.
Language Device::SystemLanguage() const {
    return LanguageFromLocale(options_.locale ? *options_.locale : host::SystemLocale());
}

std::string Device::AppVersion() const {
    return settings_.GetString("app.version");
}
std::string Device::BundleId() const {
    return settings_.GetString("app.bundleId");
}
std::string Device::ProductName() const {
    return settings_.GetString("app.productName");
}

// In "log" mode nothing is opened and the result is still true, so callers see success. The
// recorder gets the link in both modes, before the opener runs; in "desktop" mode the opener's own
// result is returned.
bool Device::OpenURL(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        LogWarning("OpenURL: refused \"" + LogSafe(url) + "\" (only http and https links with a valid host)");
        return false;
    }
    std::string link(url);
    std::string mode = settings_.GetString("platform.openUrl", "desktop");
    if (mode != "desktop" && mode != "log") {
        LogWarning("OpenURL: unknown platform.openUrl \"" + LogSafe(mode) + "\"; only logging");
        mode = "log";
    }
    // Logged as it stands, because an accepted link has no control characters; refused text goes
    // through LogSafe instead.
    LogMessage("OpenURL: " + link);
    if (urlRecorder_) urlRecorder_(link);
    if (mode == "log") return true;
    return opener_.Open(link);
}

void Device::HapticPulse() {
    host::HapticPulseMedium();
}

}  // namespace eng

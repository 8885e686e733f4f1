/*
 * Judges what the game posts before a row is made of it. CheckBody runs the JSON library's SAX
 * parser with MemberSax as its handler, which compares each key with the expected list by position
 * and collects the values as they pass. ParseRevenue and IsJsonContentType are plain text checks
 * beside it. Refusals come back as a reason, nullopt or false, for the caller to answer with.
 */
#include "devserver/BodyCheck.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace devsrv {

namespace {

using json = nlohmann::json;

// Accepts exactly {"m0":"…","m1":"…",…}; the first violation stops the parse with its reason.
class MemberSax {
public:
    // Both arguments are kept by reference and must outlive the parse.
    explicit MemberSax(const std::vector<std::string>& members, BodyCheck& out)
        : members_(members), out_(out) {}

    // A handler that returns false makes sax_parse stop and return false, so the first value of a
    // wrong type ends the work.
    bool null() { return NotAString(); }
    bool boolean(bool) { return NotAString(); }
    bool number_integer(json::number_integer_t) { return NotAString(); }
    bool number_unsigned(json::number_unsigned_t) { return NotAString(); }
    bool number_float(json::number_float_t, const std::string&) { return NotAString(); }
    bool binary(json::binary_t&) { return NotAString(); }
    bool string(json::string_t& s) {
        // key() has already checked index_ against the list, so members_[index_] exists once this
        // test has passed.
        if (depth_ != 1 || !expectValue_)
            return Fail(depth_ == 0 ? "not a JSON object" : "not a JSON object of strings");
        // Checked on the decoded text, because JSON can spell a NUL as an escape that the raw body
        // does not show.
        if (s.find('\0') != std::string::npos)
            return Fail("member " + members_[index_] + " holds a NUL character");
        out_.values.push_back(std::move(s));
        expectValue_ = false;
        ++index_;
        return true;
    }
    bool start_object(std::size_t) {
        // An object inside the object is a member's value, hence not a string; depth_ never goes
        // above 1.
        if (depth_ != 0) return NotAString();
        ++depth_;
        return true;
    }
    bool key(json::string_t& k) {
        if (index_ >= members_.size()) return Fail("unexpected member " + Short(k));
        // Comparing by position covers missing, repeated and misplaced members at once: with
        // members a, b the body {"a":"1","a":"2"} fails at its second key, where b is due.
        if (k != members_[index_]) return Fail("expected member " + members_[index_] + ", got " + Short(k));
        expectValue_ = true;
        return true;
    }
    bool end_object() {
        // Catches a body that ends early, such as {} when members are expected.
        if (index_ < members_.size()) return Fail("member " + members_[index_] + " is missing");
        --depth_;
        return true;
    }
    bool start_array(std::size_t) { return depth_ == 0 ? Fail("not a JSON object") : NotAString(); }
    bool end_array() { return NotAString(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        // Also reached for data after the closing brace, when the values are already complete; the
        // reason set here is what refuses such a body.
        if (out_.reason.empty()) out_.reason = "not valid JSON";
        return false;
    }

private:
    bool NotAString() {
        if (depth_ == 0) return Fail("not a JSON object");
        // index_ moves on only after a string is accepted, so it still names the member whose
        // value is wrong.
        return Fail("member " + (index_ < members_.size() ? members_[index_] : std::string("?")) +
                    " is not a string");
    }
    bool Fail(std::string why) {
        if (out_.reason.empty()) out_.reason = std::move(why);
        return false;
    }
    // At most 40 bytes of the sender's key are quoted, so a huge key cannot swell the reason.
    static std::string Short(const std::string& k) { return std::string("\"").append(k, 0, 40).append("\""); }

    const std::vector<std::string>& members_;
    BodyCheck& out_;
    int depth_ = 0;
    size_t index_ = 0;
    bool expectValue_ = false;
};

}  // namespace

BodyCheck CheckBody(std::string_view body, const std::vector<std::string>& members) {
    BodyCheck out;
    out.values.reserve(members.size());
    MemberSax sax(members, out);
    // The last argument asks for strict parsing: anything but white space after the object is an
    // error.
    bool parsed = json::sax_parse(body.begin(), body.end(), &sax, json::input_format_t::json, true);
    out.ok = parsed && out.reason.empty() && out.values.size() == members.size();
    if (!out.ok) {
        if (out.reason.empty()) out.reason = "not a JSON object of the documented members";
        // A refused body leaves no partial list of values behind.
        out.values.clear();
    }
    return out;
}

std::optional<double> ParseRevenue(std::string_view text) {
    // DBL_MAX written out with its groups is about 430 characters; anything longer is not a price.
    if (text.empty() || text.size() > 512) return std::nullopt;
    size_t point = text.find('.');
    // Without a point, npos makes this the whole text.
    std::string_view whole = text.substr(0, point);
    std::string digits;
    digits.reserve(text.size());
    bool grouped = whole.find(',') != std::string_view::npos;
    size_t group = 0;  // digits since the last comma
    for (size_t i = 0; i < whole.size(); ++i) {
        char c = whole[i];
        if (c == ',') {
            // A group of one to three digits first, then groups of exactly three.
            if (group == 0 || group > 3 || (digits.size() > group && group != 3)) return std::nullopt;
            group = 0;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        digits += c;
        ++group;
    }
    // The last group has no comma after it, so it is checked here: "12,34" ends with group 2 and
    // is refused. So is ".5", which has no whole part.
    if (whole.empty() || (grouped && group != 3)) return std::nullopt;
    if (point != std::string_view::npos) {
        std::string_view fraction = text.substr(point + 1);
        if (fraction.empty()) return std::nullopt;
        for (char c : fraction)
            if (c < '0' || c > '9') return std::nullopt;
        digits += '.';
        digits.append(fraction);
    }
    double v = 0;
    // from_chars ignores the locale and reports overflow through ec. Signs and exponents were
    // refused above, so only digits and one point get here.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool IsJsonContentType(std::string_view header) {
    // "Application/JSON; charset=utf-8" is cut to "Application/JSON", which then matches letter by
    // letter without regard to case.
    std::string_view type = header.substr(0, header.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    constexpr std::string_view kJson = "application/json";
    if (type.size() != kJson.size()) return false;
    for (size_t i = 0; i < type.size(); ++i) {
        char c = type[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kJson[i]) return false;
    }
    return true;
}

}  // namespace devsrv

/*
 * Builds the dashboard page as one string from a Stats value and a DashboardInfo, with no I/O and
 * no state kept between calls. RenderDashboard works out the totals, then appends the header, the
 * tiles and the sections in page order. The chart and table helpers each return a finished
 * fragment, and all but RejectedTable return a short placeholder when there are no rows. Free text
 * passes through HtmlEscape at the point where it is joined to the markup, so fragments must not
 * be escaped again.
 */
#include "devserver/Dashboard.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace devsrv {

// Looks at each input byte once, so the ampersand of an entity it has just written is not escaped
// a second time. Bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
std::string HtmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {

// fmt must hold exactly one conversion, for a double, because snprintf trusts it blindly. Output
// beyond 63 characters is cut.
std::string Num(double v, const char* fmt = "%.0f") {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// Drops the date and the fraction: 3661.9 becomes 01:01:01. gmtime_r fills the caller's own
// struct, whereas gmtime shares one between threads, and pages can be rendered on several at once.
std::string Clock(double utc) {
    std::time_t t = static_cast<std::time_t>(utc);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
    return buf;
}

// Neither text is escaped here: the callers in this file pass literals and formatted numbers.
// Escape any free text before handing it over.
std::string Tile(const std::string& label, const std::string& value, const char* color) {
    return "<div class=tile><div class=v style='color:" + std::string(color) + "'>" + value +
           "</div><div class=l>" + label + "</div></div>";
}

// Grouped vertical bars: started, completed, failed per level.
std::string FunnelSvg(const std::vector<LevelFunnelRow>& rows) {
    if (rows.empty()) return "<p class=empty>No level events yet. Play a level.</p>";
    // Starting at 1 keeps the division below valid when all counts are zero. The three series
    // share this maximum, so their bars can be compared.
    long top = 1;
    for (const auto& r : rows) top = std::max({top, r.started, r.completed, r.failed});
    const int n = static_cast<int>(rows.size());
    // Each level gets 42 to 72 units. Five levels give 860 / 5 = 172, cut to 72 with bars 18 wide;
    // thirty give 28, raised to 42 with bars 10 wide. The early return above keeps n from being
    // zero.
    const int group = std::clamp(860 / n, 42, 72), barW = group / 4, h = 170, base = 190;
    // Beyond the minimum of 900 the drawing grows with the levels, thirty needing 30 * 42 + 40 =
    // 1300 units, and the view box scales it to the page width.
    int width = std::max(900, n * group + 40);
    std::string svg =
        "<svg viewBox='0 0 " + std::to_string(width) + " 220' width='100%' height=220 role=img>";
    svg += "<line x1=30 y1=" + std::to_string(base) + " x2=" + std::to_string(width) +
           " y2=" + std::to_string(base) + " stroke='#c8cfdb'/>";
    const char* colors[] = {"#4c8dff", "#2fb344", "#ef5b5b"};
    for (size_t i = 0; i < rows.size(); ++i) {
        long values[] = {rows[i].started, rows[i].completed, rows[i].failed};
        int x0 = 36 + static_cast<int>(i) * group;
        for (int k = 0; k < 3; ++k) {
            // The cast comes first because dividing two longs would give 0 for each value below
            // top. With 3 out of 4 the height is 0.75 * 170 = 127 after truncation; as SVG's y
            // axis points down, that bar starts at 190 - 127 = 63.
            int bh = static_cast<int>(static_cast<double>(values[k]) / top * h);
            svg += "<rect x=" + std::to_string(x0 + group / 8 + k * (barW + 1)) +
                   " y=" + std::to_string(base - bh) + " width=" + std::to_string(barW) +
                   " height=" + std::to_string(bh) + " rx=2 fill='" + colors[k] + "'><title>level " +
                   std::to_string(rows[i].level) + ": " + std::to_string(values[k]) + "</title></rect>";
        }
        // Centres the level number under its three bars: in a group 72 wide the bars start 9 units
        // in, and the text sits 27 units further on.
        svg += "<text x=" + std::to_string(x0 + group / 8 + (3 * barW) / 2) +
               " y=" + std::to_string(base + 16) + " text-anchor=middle class=ax>" +
               std::to_string(rows[i].level) + "</text>";
    }
    // Labels the height of a full bar with the count it stands for, which gives the chart its
    // scale.
    svg += "<text x=4 y=" + std::to_string(base - h + 4) + " class=ax>" + std::to_string(top) + "</text>";
    return svg + "</svg>";
}

// Horizontal bars of the most frequent event names.
std::string NamesSvg(const std::vector<std::pair<std::string, long>>& byName) {
    if (byName.empty()) return "<p class=empty>Nothing received yet.</p>";
    size_t n = std::min<size_t>(byName.size(), 14);
    // The first entry is taken as the largest, so byName must arrive sorted by falling count;
    // otherwise bars would grow past their 250 units.
    long top = std::max(1L, byName.front().second);
    std::string svg = "<svg viewBox='0 0 460 " + std::to_string(n * 22 + 4) + "' width='100%' role=img>";
    for (size_t i = 0; i < n; ++i) {
        int y = static_cast<int>(i) * 22;
        // A width of at least 2 keeps rare names visible: 1 out of 1000 would truncate to 0. The
        // longest bar ends at 174 + 250 = 424, leaving room for its count inside the 460 units.
        int w = std::max(2, static_cast<int>(static_cast<double>(byName[i].second) / top * 250));
        // Text is cut before it is escaped, here and in the tables, since a cut afterwards could
        // split an entity.
        svg += "<text x=168 y=" + std::to_string(y + 15) + " text-anchor=end class=nm>" +
               HtmlEscape(byName[i].first.substr(0, 26)) + "</text><rect x=174 y=" + std::to_string(y + 3) +
               " width=" + std::to_string(w) +
               " height=15 rx=3 fill='#7b61ff'/><text x=" + std::to_string(180 + w) +
               " y=" + std::to_string(y + 15) + " class=ct>" + std::to_string(byName[i].second) + "</text>";
    }
    return svg + "</svg>";
}

std::string RevenueTable(const std::vector<RevenueRow>& rows) {
    if (rows.empty()) return "<p class=empty>No revenue yet.</p>";
    std::string t = "<table><tr><th>network</th><th>placement</th><th>events</th><th>revenue</th></tr>";
    // Six decimals keep small amounts apart: 0.000125 shows in full here, but would be 0.0001 in
    // the four decimals of the revenue tile.
    for (const auto& r : rows)
        t += "<tr><td>" + HtmlEscape(r.network) + "</td><td>" + HtmlEscape(r.placement) + "</td><td>" +
             std::to_string(r.count) + "</td><td>" + Num(r.amount, "%.6f") + "</td></tr>";
    return t + "</table>";
}

std::string HouseAdTable(const std::vector<HouseAdRow>& rows) {
    if (rows.empty()) return "<p class=empty>No house-ad impressions or clicks yet.</p>";
    std::string t = "<table><tr><th>campaign</th><th>impressions</th><th>clicks</th></tr>";
    for (const auto& r : rows)
        t += "<tr><td>" + HtmlEscape(r.campaign) + "</td><td>" + std::to_string(r.impressions) + "</td><td>" +
             std::to_string(r.clicks) + "</td></tr>";
    return t + "</table>";
}

std::string LatestTable(const std::vector<LatestEvent>& rows) {
    if (rows.empty()) return "<p class=empty>Start the game pointed at this server.</p>";
    std::string t =
        "<table><tr><th>received</th><th>event</th><th>value</th><th>event time</th><th>country</th></tr>";
    // The received time is a number formatted as UTC by Clock, while the event time is text and is
    // shown as it was stored.
    for (const auto& e : rows)
        t += "<tr><td>" + Clock(e.receivedUtc) + "</td><td>" + HtmlEscape(e.name.substr(0, 48)) +
             "</td><td class=mono>" + HtmlEscape(e.value.substr(0, 40)) + "</td><td>" +
             HtmlEscape(e.eventTime.substr(0, 24)) + "</td><td>" + HtmlEscape(e.location.substr(0, 8)) +
             "</td></tr>";
    return t + "</table>";
}

// Brings its own heading and has no placeholder, because RenderDashboard calls it only when there
// are rows; a page without refusals then shows no trace of it.
std::string RejectedTable(const std::vector<RejectedBody>& rows) {
    std::string t =
        "<h2 style='margin-top:16px'>Refused bodies</h2><table><tr><th>received</th><th>path</th>"
        "<th>why</th></tr>";
    for (const auto& r : rows)
        t += "<tr><td>" + Clock(r.receivedUtc) + "</td><td>" + HtmlEscape(r.path) + "</td><td>" +
             HtmlEscape(r.reason.substr(0, 80)) + "</td></tr>";
    return t + "</table>";
}

// The class names here must match those written by the functions above and below, such as ax, nm
// and ct for the chart texts. The text goes into the style element unescaped.
const char* kStyle =
    "body{margin:0;font:14px/1.4 system-ui,-apple-system,'Segoe "
    "UI',sans-serif;background:#eef1f7;color:#1d2433}"
    "header{background:linear-gradient(90deg,#ff7a45,#ffb03a);color:#fff;padding:18px 28px}"
    "header h1{margin:0;font-size:24px}header p{margin:4px 0 0;opacity:.9}"
    "main{padding:20px 28px;display:grid;grid-template-columns:repeat(auto-fit,minmax(420px,1fr));gap:18px}"
    ".tiles{grid-column:1/-1;display:grid;grid-template-columns:repeat(auto-fit,minmax(130px,1fr));gap:12px}"
    ".tile{background:#fff;border-radius:14px;padding:12px 16px;box-shadow:0 1px 3px #0001}"
    ".tile .v{font-size:28px;font-weight:700}.tile .l{color:#69718a;font-size:12px;text-transform:uppercase}"
    "section{background:#fff;border-radius:14px;padding:14px 18px;box-shadow:0 1px 3px #0001}"
    "section.wide{grid-column:1/-1}h2{font-size:15px;margin:0 0 10px;color:#3b4461}"
    "table{border-collapse:collapse;width:100%}th,td{text-align:left;padding:4px 8px;border-bottom:1px solid "
    "#eef0f4}"
    "th{color:#69718a;font-weight:600;font-size:12px}.mono{font-family:monospace;font-size:12px}"
    ".empty{color:#98a0b3}.ax{font-size:11px;fill:#69718a}.nm{font-size:12px;fill:#3b4461}.ct{font-size:12px;"
    "fill:#1d2433}"
    ".key span{display:inline-block;width:10px;height:10px;border-radius:2px;margin:0 4px 0 12px}"
    ".warn{background:#ffe3e3;color:#a61e1e;padding:8px 28px}";

}  // namespace

std::string RenderDashboard(const Stats& s, const DashboardInfo& info) {
    long impressions = 0, clicks = 0;
    for (const auto& r : s.houseAds) {
        impressions += r.impressions;
        clicks += r.clicks;
    }
    double revenue = 0;
    for (const auto& r : s.revenue) revenue += r.amount;
    std::string countries;
    // Gives a list such as "FR 3, DE 1". The codes are escaped here, so the result is pasted as it
    // is further down, where an empty string means that the line is left out.
    for (const auto& [code, n] : s.locations)
        countries += (countries.empty() ? "" : ", ") + HtmlEscape(code) + " " + std::to_string(n);
    // The refresh interval in the meta element is repeated as text in the page header, so change
    // both together.
    std::string html =
        "<!doctype html><html lang=en><head><meta charset=utf-8><meta http-equiv=refresh content=5>"
        "<meta name=viewport content='width=device-width,initial-scale=1'>"
        "<title>Strap &amp; Go dev server</title><style>";
    html += kStyle;
    html += "</style></head><body><header><h1>Strap &amp; Go &middot; dev server</h1><p>store " +
            HtmlEscape(info.store) + " &middot; country " + HtmlEscape(info.country) +
            " &middot; house ads answer <b>" + HtmlEscape(info.adMode) +
            "</b> &middot; refreshes every 5 s &middot; <a style='color:#fff' "
            "href='/api/stats'>/api/stats</a></p>"
            "</header>";
    // A partly failed read still gives a full page; the banner tells the reader not to rely on its
    // figures.
    if (!s.readOk)
        html += "<div class=warn>Some figures could not be read from the store; see the server log.</div>";
    html += "<main><div class=tiles>";
    html += Tile("events", std::to_string(s.events), "#1d2433");
    html += Tile("interstitials", std::to_string(s.interstitials), "#4c8dff");
    html += Tile("rewarded", std::to_string(s.rewarded), "#7b61ff");
    html += Tile("revenue", Num(revenue, "%.4f"), "#2fb344");
    html += Tile("house-ad views", std::to_string(impressions), "#ff7a45");
    html += Tile("house-ad clicks", std::to_string(clicks), "#ff7a45");
    html += Tile("ad requests", std::to_string(info.adRequests), "#69718a");
    html += Tile("rejected", std::to_string(s.rejected), s.rejected ? "#ef5b5b" : "#69718a");
    html += "</div>";
    // The three colours of this key repeat the colors array in FunnelSvg and must stay in the same
    // order.
    html +=
        "<section class=wide><h2>Level funnel <span class=key><span style='background:#4c8dff'></span>started"
        "<span style='background:#2fb344'></span>completed<span "
        "style='background:#ef5b5b'></span>failed</span>"
        "</h2>" +
        FunnelSvg(s.funnel) + "</section>";
    html += "<section><h2>Events per name</h2>" + NamesSvg(s.byName) + "</section>";
    html += "<section><h2>Revenue per network and placement</h2>" + RevenueTable(s.revenue) +
            "<h2 style='margin-top:16px'>House ads</h2>" + HouseAdTable(s.houseAds) +
            (countries.empty() ? "" : "<p class=empty>Countries: " + countries + "</p>") +
            (s.latestRejected.empty() ? "" : RejectedTable(s.latestRejected)) + "</section>";
    html += "<section class=wide><h2>Latest events</h2>" + LatestTable(s.latest) + "</section>";
    return html + "</main></body></html>";
}

}  // namespace devsrv

/*
 * Hands out the dashboard's embedded files by name, and makes the page by putting this server's
 * token into index.html.
 */
#include "devserver/Dashboard.h"

namespace devsrv {

// Generated at build time from devserver/dashboard/ (devserver/EmbedFiles.cmake).
std::string_view EmbeddedDashboardFile(std::string_view name);

std::string HtmlEscape(const std::string& s) {
    std::string out;
    // Going character by character means the & of an entity just written is never escaped again.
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

std::string_view DashboardAsset(std::string_view name) {
    return EmbeddedDashboardFile(name);
}

std::string DashboardPage(const std::string& token) {
    std::string page(EmbeddedDashboardFile("index.html"));
    const std::string mark = "@TOKEN@";
    size_t at = page.find(mark);
    // Only the first mark is replaced, and a page without one is returned unchanged.
    if (at != std::string::npos) page.replace(at, mark.size(), HtmlEscape(token));
    return page;
}

}  // namespace devsrv

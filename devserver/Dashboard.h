#pragma once
// The dashboard: a page that draws itself (devserver/dashboard/: index.html, dashboard.js,
// dashboard.css, built into the server) from /api/stats and /api/controls, about once a second.

#include <string>
#include <string_view>

namespace devsrv {

/// `s` safe inside HTML text and quoted attributes (& < > " ').
std::string HtmlEscape(const std::string& s);

/// A file of devserver/dashboard/ by name ("dashboard.js"), empty when there is none.
std::string_view DashboardAsset(std::string_view name);

/// The page, carrying `token` for the controls it sends.
std::string DashboardPage(const std::string& token);

}  // namespace devsrv

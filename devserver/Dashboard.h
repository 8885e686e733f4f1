#pragma once
// The dashboard page: plain HTML with inline SVG charts, no script, refreshing itself every 5 s.

#include <string>

#include "devserver/Stats.h"

namespace devsrv {

struct DashboardInfo {
    std::string store;   ///< where the rows live
    std::string adMode;  ///< how GetAd answers
    std::string country;
    long adRequests = 0;
};

/// `s` safe inside HTML text and quoted attributes (& < > " ').
std::string HtmlEscape(const std::string& s);

/// The whole page; every text from the store is HTML-escaped.
std::string RenderDashboard(const Stats& stats, const DashboardInfo& info);

}  // namespace devsrv

-- wrk script: valid tracker events posted to /prod, a few different names in turn; every thread
-- counts its answers by status, and done() prints the totals the load script compares with the
-- rows the server stored.
local names = { "level_01_started", "level_01_completed", "inter_impression", "level_02_started", "AppStart" }
local requests = {}
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  ok, other = 0, 0
  for i, name in ipairs(names) do
    local body = '{"AppVersion":"1.0.0","BundleId":"com.tavogames.strapandgo","EventTime":"2026-12-24 01:02:03",' ..
      '"GameEventName":"' .. name .. '","GameEventValue":"","TrackerUserIDFA":"load-' .. i .. '",' ..
      '"TrackerUserIDFV":"AndroidNoIDFV","TrackerUserPlatform":"Android","Location":"FR"}'
    requests[i] = wrk.format("POST", "/prod", { ["Content-Type"] = "application/json" }, body)
  end
  n = 0
  sent = 0
end

function request()
  n = n + 1
  sent = n
  return requests[(n % #requests) + 1]
end

function response(status, headers, body)
  if status == 200 then ok = ok + 1 else other = other + 1 end
end

function done(summary, latency, requests)
  local total_ok, total_other, total_sent = 0, 0, 0
  for _, t in ipairs(threads) do
    total_ok = total_ok + t:get("ok")
    total_other = total_other + t:get("other")
    total_sent = total_sent + t:get("sent")
  end
  io.write(string.format("requests_sent %d\nanswers_200 %d\nanswers_other %d\nerrors %d\n", total_sent, total_ok, total_other,
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.status + summary.errors.timeout))
end

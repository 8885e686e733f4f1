// The dev server's dashboard: asks /api/stats about once a second and redraws; the controls post
// to /control/... with the page's token. Everything the game sent is set as text, never as markup.
"use strict";

const token = document.querySelector('meta[name="devserver-token"]').content;
const SVG = "http://www.w3.org/2000/svg";
const $ = (id) => document.getElementById(id);
const state = { controls: null, seenId: 0, firstPoll: true, editing: false, polls: 0 };

// ---- small helpers ---------------------------------------------------------------------------

function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (k === "class") e.className = v;
    else if (k === "text") e.textContent = v;
    else e.setAttribute(k, v);
  }
  for (const c of children) e.append(c);
  return e;
}

function svg(tag, attrs, text) {
  const e = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}

const pad = (n) => String(n).padStart(2, "0");

// 24-hour local time with the date: what a developer compares with their own clock.
function localTime(utcSeconds) {
  const d = new Date(utcSeconds * 1000);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ` +
    `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
}

function clock(utcSeconds) {
  const d = new Date(utcSeconds * 1000);
  return `${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

const count = (n) => Number(n).toLocaleString("en-US");
const percent = (a, b) => (b > 0 ? `${Math.round((100 * a) / b)} %` : "–");

// The server cuts texts on character boundaries; this cuts by characters too (not UTF-16 units).
function cut(text, n) {
  const chars = Array.from(text || "");
  return chars.length > n ? chars.slice(0, n).join("") + "…" : chars.join("");
}

function money(amount, currency) {
  const digits = amount !== 0 && Math.abs(amount) < 1 ? 4 : 2;
  return `${amount.toLocaleString("en-US", { minimumFractionDigits: digits, maximumFractionDigits: digits })} ${currency}`;
}

// Axis ticks at round numbers: a step of 1, 2 or 5 times a power of ten, three or four of them.
function ticks(max) {
  const raw = Math.max(1, max) / 3;
  const power = 10 ** Math.floor(Math.log10(raw));
  const step = Math.max(1, [1, 2, 5, 10].map((m) => m * power).find((v) => v >= raw));
  const out = [0];
  while (out[out.length - 1] < max || out.length < 2) out.push(out[out.length - 1] + step);
  return out;
}

function cutNote(id, shown, total, what) {
  $(id).textContent = total > shown ? `top ${shown} of ${count(total)} ${what}` : "";
}

function table(node, head, rows) {
  node.replaceChildren();
  const tr = el("tr");
  for (const h of head) tr.append(el("th", { text: h.label, class: h.num ? "num" : "" }));
  node.append(el("thead", {}, tr));
  const body = el("tbody");
  for (const r of rows) {
    const row = el("tr");
    r.forEach((v, i) => row.append(el("td", { text: v, class: head[i].num ? "num" : "", "data-label": head[i].label })));
    body.append(row);
  }
  node.append(body);
}

function emptyNote(node, text) {
  node.replaceChildren(el("p", { class: "empty", text }));
}

function notice(text, bad) {
  const n = $("notice");
  n.textContent = text;
  n.className = bad ? "notice bad" : "notice";
  n.hidden = !text;
  clearTimeout(notice.timer);
  if (text && !bad) notice.timer = setTimeout(() => (n.hidden = true), 4000);
}

// ---- figures -----------------------------------------------------------------------------------

function renderTiles(s) {
  const currency = state.controls ? state.controls.currency : "";
  const revenue = s.revenue.reduce((a, r) => a + r.amount, 0);
  const started = s.levels.reduce((a, r) => a + r.started, 0);
  const completed = s.levels.reduce((a, r) => a + r.completed, 0);
  const views = s.houseAds.reduce((a, r) => a + r.impressions, 0);
  const clicks = s.houseAds.reduce((a, r) => a + r.clicks, 0);
  const tiles = [
    ["events", count(s.events), ""],
    ["levels won", count(completed), "good", `of ${count(started)}`],
    ["interstitials", count(s.interstitialImpressions), "blue"],
    ["rewarded", count(s.rewardedImpressions), "violet"],
    ["revenue", money(revenue, ""), "good", currency],
    ["house-ad views", count(views), "orange", `${count(clicks)} clicks`],
    ["house-ad requests", count(s.adRequests), ""],
    ["refused", count(s.rejected), s.rejected ? "bad" : ""],
  ];
  $("tiles").replaceChildren(...tiles.map(([label, value, tone, unit]) =>
    el("div", { class: `tile ${tone}` },
      el("div", { class: "v" }, value.trim(), ...(unit ? [el("small", { text: ` ${unit}` })] : [])),
      el("div", { class: "l", text: label }))));
}

function renderFunnel(s) {
  const box = $("funnel");
  cutNote("funnel-cut", s.levels.length, s.levelCount, "levels");
  if (!s.levels.length) {
    emptyNote(box, "No level events yet: play a level.");
    $("funnel-table").replaceChildren();
    return;
  }
  const rows = s.levels;
  const marks = ticks(Math.max(...rows.map((r) => Math.max(r.started, r.completed, r.failed))));
  const top = marks[marks.length - 1];
  // Drawn at the box's own width, one unit a pixel, so the bars fill it at any size.
  const width = Math.max(280, box.clientWidth || 600), left = 30, h = 150, base = 166;
  const group = Math.min(84, (width - left - 4) / rows.length), bar = Math.max(2, group * 0.24);
  const chart = svg("svg", { viewBox: `0 0 ${width} 188`, width, height: 188, role: "img", "aria-label": "level funnel" });
  for (const v of marks) {
    const y = base - (v / top) * h;
    chart.append(svg("line", { x1: left, y1: y, x2: width, y2: y, class: v ? "grid" : "axis" }));
    chart.append(svg("text", { x: left - 5, y: y + 4, "text-anchor": "end", class: "tick" }, count(v)));
  }
  const every = Math.ceil(rows.length / Math.max(1, Math.floor((width - left) / 28)));
  rows.forEach((r, i) => {
    const x0 = left + i * group + (group - 3 * bar - 2) / 2;
    [["started", r.started], ["completed", r.completed], ["failed", r.failed]].forEach(([kind, v], k) => {
      const bh = v ? Math.max(1.5, (v / top) * h) : 0;
      const rect = svg("rect", { x: x0 + k * (bar + 1), y: base - bh, width: bar, height: bh, rx: Math.min(2, bar / 3), class: `bar ${kind}` });
      rect.append(svg("title", {}, `level ${r.level}: ${count(v)} ${kind === "completed" ? "won" : kind === "failed" ? "lost" : kind}`));
      chart.append(rect);
    });
    if (i % every === 0) chart.append(svg("text", { x: x0 + 1.5 * bar + 1, y: base + 16, "text-anchor": "middle", class: "tick" }, String(r.level)));
  });
  box.replaceChildren(chart);
  const byLevel = new Map(rows.map((r) => [r.level, r]));
  table($("funnel-table"),
    [{ label: "level" }, { label: "started", num: 1 }, { label: "won", num: 1 }, { label: "lost", num: 1 },
      { label: "won %", num: 1 }, { label: "to next", num: 1 }],
    rows.map((r) => {
      const next = byLevel.get(r.level + 1);
      return [String(r.level), count(r.started), count(r.completed), count(r.failed),
        percent(r.completed, r.started), next ? percent(next.completed, r.completed) : "–"];
    }));
}

function renderPerMinute(s) {
  const box = $("per-minute");
  const counts = s.perMinute.counts, first = s.perMinute.firstMinute;
  const started = s.serverStarted;
  $("minute-note").textContent = first > started + 60 ? "the last 24 hours" : `since the server started, ${localTime(started)}`;
  const w = Math.max(280, box.clientWidth || 460), h = 176, left = 44, right = 12, top = 10, base = 142;
  const marks = ticks(Math.max(...counts, 0));
  const max = marks[marks.length - 1];
  const chart = svg("svg", { viewBox: `0 0 ${w} ${h}`, width: w, height: h, role: "img", "aria-label": "events per minute" });
  for (const v of marks) {
    const y = base - (v / max) * (base - top);
    chart.append(svg("line", { x1: left, y1: y, x2: w - right, y2: y, class: v ? "grid" : "axis" }));
    chart.append(svg("text", { x: left - 6, y: y + 4, "text-anchor": "end", class: "tick" }, count(v)));
  }
  const n = counts.length;
  const x = (i) => left + (n > 1 ? (i / (n - 1)) * (w - left - right) : (w - left - right) / 2);
  const y = (v) => base - (v / max) * (base - top);
  if (n > 1) {
    const line = counts.map((v, i) => `${x(i).toFixed(1)},${y(v).toFixed(1)}`).join(" ");
    chart.append(svg("polygon", { points: `${x(0)},${base} ${line} ${x(n - 1)},${base}`, class: "area" }));
    chart.append(svg("polyline", { points: line, class: "line" }));
  }
  counts.forEach((v, i) => {
    if (n <= 60 || i === n - 1) {
      const dot = svg("circle", { cx: x(i), cy: y(v), r: i === n - 1 ? 3.5 : 2.2, class: "dot" });
      dot.append(svg("title", {}, `${clock(first + 60 * i)}: ${count(v)} events`));
      chart.append(dot);
    }
  });
  const labels = Math.min(n, Math.max(2, Math.floor((w - left) / 90)));
  for (let t = 0; t < labels; t++) {
    const i = labels > 1 ? Math.round((t * (n - 1)) / (labels - 1)) : 0;
    const anchor = n > 1 && t === 0 ? "start" : n > 1 && t === labels - 1 ? "end" : "middle";
    chart.append(svg("text", { x: x(i), y: base + 16, "text-anchor": anchor, class: "tick" }, clock(first + 60 * i)));
  }
  chart.append(svg("text", { x: w - right, y: h - 2, "text-anchor": "end", class: "tick strong" },
    `this minute so far: ${count(counts[n - 1] || 0)} · busiest: ${count(Math.max(...counts, 0))}`));
  box.replaceChildren(chart);
}

function renderNames(s) {
  const shown = s.eventsByName.slice(0, 12);
  cutNote("names-cut", shown.length, s.eventNames, "names");
  if (!shown.length) return emptyNote($("names"), "Nothing received yet.");
  const top = Math.max(1, shown[0].count);
  $("names").replaceChildren(...shown.map((r) => {
    const bar = el("span", { class: "fill" });
    bar.style.width = `${Math.max(1, (100 * r.count) / top)}%`;
    return el("div", { class: "hbar" }, el("span", { class: "name", text: cut(r.name, 40), title: r.name }),
      el("span", { class: "track" }, bar), el("span", { class: "n", text: count(r.count) }));
  }));
}

function renderRevenue(s) {
  const currency = state.controls ? state.controls.currency : "";
  cutNote("revenue-cut", s.revenue.length, s.revenueGroups, "groups");
  if (!s.revenue.length) emptyNote($("revenue"), "No revenue yet.");
  else table($("revenue"), [{ label: "network" }, { label: "placement" }, { label: "events", num: 1 }, { label: `revenue, ${currency}`, num: 1 }],
    s.revenue.map((r) => [cut(r.network, 32), cut(r.placement, 20), count(r.count), money(r.amount, "").trim()]));
  cutNote("houseads-cut", s.houseAds.length, s.campaigns, "campaigns");
  if (!s.houseAds.length) emptyNote($("houseads"), "No house-ad views or clicks yet (see the fill rate under Controls).");
  else table($("houseads"), [{ label: "campaign" }, { label: "views", num: 1 }, { label: "clicks", num: 1 }, { label: "click rate", num: 1 }],
    s.houseAds.map((r) => [cut(r.campaign, 32), count(r.impressions), count(r.clicks), percent(r.clicks, r.impressions)]));
  const places = s.locations.map((l) => `${cut(l.code, 8)} ${count(l.count)}`).join(", ");
  $("countries").textContent = places
    ? `Countries: ${places}${s.locationCount > s.locations.length ? ` (top ${s.locations.length} of ${count(s.locationCount)})` : ""}`
    : "";
}

function renderTail(s) {
  const shown = s.latest.length;
  $("tail-cut").textContent = s.events > shown ? `newest ${shown} of ${count(s.events)}` : "";
  const body = $("tail").tBodies[0];
  if (!shown) {
    body.replaceChildren(el("tr", {}, el("td", { colspan: 5, class: "empty", text: "No events yet: start the game pointed at this server." })));
    return;
  }
  const labels = Array.from($("tail").tHead.rows[0].cells, (c) => c.textContent);
  const rows = s.latest.map((e) => {
    const tr = el("tr", { "data-id": e.id });
    if (!state.firstPoll && e.id > state.seenId) tr.className = "new";
    const cells = ["received", "name", "value mono", "sent", "country"];
    [localTime(e.receivedAt), cut(e.name, 48), cut(e.value, 60), e.eventTime, e.location].forEach((v, i) =>
      tr.append(el("td", { text: v, "data-label": labels[i], class: cells[i] + (v ? "" : " blank") })));
    return tr;
  });
  body.replaceChildren(...rows);
  state.seenId = Math.max(state.seenId, ...s.latest.map((e) => e.id));
}

function renderRefused(s) {
  $("refused-card").hidden = !s.latestRejected.length;
  $("refused-cut").textContent = s.rejected > s.latestRejected.length ? `newest ${s.latestRejected.length} of ${count(s.rejected)}` : "";
  table($("refused"), [{ label: "received (local time)" }, { label: "path" }, { label: "why" }],
    s.latestRejected.map((r) => [localTime(r.receivedAt), cut(r.path, 40), cut(r.reason, 100)]));
}

function render(s) {
  renderTiles(s);
  renderFunnel(s);
  renderPerMinute(s);
  renderNames(s);
  renderRevenue(s);
  renderTail(s);
  renderRefused(s);
  state.firstPoll = false;
  const c = state.controls;
  $("meta").textContent = (c ? `store ${c.store} · country ${c.country} · ` : "") +
    `started ${localTime(s.serverStarted)}` + (s.ok ? "" : " · some figures could not be read (see the server's log)");
}

async function poll() {
  try {
    const reply = await fetch("/api/stats", { cache: "no-store" });
    if (!reply.ok) throw new Error(`status ${reply.status}`);
    const s = await reply.json();
    render(s);
    $("live").textContent = `live · ${localTime(s.now).slice(11)}`;
    $("live").className = "live on";
    if (++state.polls % 5 === 0) loadControls();
    setTimeout(poll, 1000);
  } catch (err) {
    $("live").textContent = "server not answering: retrying";
    $("live").className = "live off";
    setTimeout(poll, 2000);
  }
}

// ---- controls ----------------------------------------------------------------------------------

async function control(path, fields) {
  const body = new URLSearchParams(fields || {});
  const reply = await fetch(path, {
    method: "POST",
    headers: { "X-Devserver-Token": token, "Content-Type": "application/x-www-form-urlencoded" },
    body,
  });
  const text = await reply.text();
  if (!reply.ok) {
    notice(`${path}: ${text.trim() || reply.status}`, true);
    return false;
  }
  if (text.startsWith("{") && path !== "/control/reset") showControls(JSON.parse(text));
  return true;
}

const AD_MODES = [
  ["ad", "an ad"], ["null", "null"], ["empty", "empty"], ["error", "error"], ["slow", "slow"], ["malformed", "broken JSON"],
];
const FILL_RATES = [[1, "100 % · test ads"], [0.5, "50 %"], [0, "0 % · house ads"], [null, "the game's setting"]];

function showControls(c) {
  state.controls = c;
  $("ad-modes").replaceChildren(...AD_MODES.map(([mode, label]) => {
    const b = el("button", { type: "button", text: label, "aria-pressed": String(c.adMode === mode), "data-mode": mode });
    b.addEventListener("click", () => control("/control/ad-mode", { mode, seconds: $("slow-seconds").value })
      .then((ok) => ok && notice(`House-ad requests now answer: ${label}.`)));
    return b;
  }));
  if (document.activeElement !== $("slow-seconds")) $("slow-seconds").value = c.slowSeconds;
  $("fill-rates").replaceChildren(...FILL_RATES.map(([rate, label]) => {
    const b = el("button", { type: "button", text: label, "aria-pressed": String(c.fillRate === rate) });
    b.addEventListener("click", () => control("/control/fill-rate", { fillRate: rate === null ? "" : rate })
      .then((ok) => ok && notice("Fill rate saved: it applies at the game's next launch.")));
    return b;
  }));
  $("fill-note").textContent = "To see house ads, set the fill rate to 0 %: the stand-in network then never fills, and " +
    "every interstitial falls back to a house ad from this server. " + (c.gameArgs.length
    ? `make run passes it to the game at its launch; a game started by hand needs ${c.gameArgs.join(" ")}.`
    : "Until one is picked here, the game uses its own (services.mediation.fillRate in content/settings.json).");
  if (!state.editing) {
    $("switches").replaceChildren(...c.switches.map((s) => {
      const id = `sw-${s.key}`;
      const input = s.flag
        ? el("input", { type: "checkbox", id, name: s.key })
        : el("input", { type: "number", id, name: s.key, min: s.low, max: s.high, step: 1, inputmode: "numeric" });
      if (s.flag) input.checked = s.value === "1";
      else input.value = s.value === null ? "" : s.value;
      input.addEventListener("input", () => (state.editing = true));
      return el("label", { class: s.flag ? "switch flag" : "switch", for: id },
        el("span", { class: "what" }, el("span", { text: s.label }), el("code", { text: s.key })), input);
    }));
  }
  $("remote-path").textContent = c.remoteOk
    ? `Saved to ${c.remotePath}${c.remotePath !== c.shippedPath ? `, the server's copy of ${c.shippedPath}` : ""}; ` +
      "the game reads it when it starts, so a change applies at its next launch."
    : `${c.remotePath} is missing or not a JSON object: the game keeps its defaults. Restore the shipped document.`;
}

async function loadControls() {
  try {
    const reply = await fetch("/api/controls", { cache: "no-store" });
    if (reply.ok) showControls(await reply.json());
  } catch (err) {
    // The stats poll reports a server that does not answer.
  }
}

function wire() {
  $("reset").addEventListener("click", async () => {
    if (!window.confirm("Delete every stored event, revenue row, house-ad hit and refused body?")) return;
    if (await control("/control/reset")) {
      state.seenId = 0;
      state.firstPoll = true;
      notice("Every table is empty.");
    }
  });
  $("remote-form").addEventListener("submit", async (ev) => {
    ev.preventDefault();
    if (!state.controls) return;
    const fields = {};
    for (const s of state.controls.switches) {
      const input = $(`sw-${s.key}`);
      if (s.flag) fields[s.key] = input.checked ? "1" : "0";
      else if (input.value !== "") fields[s.key] = input.value;
    }
    state.editing = false;
    if (await control("/control/remote-config", fields)) notice("Remote document saved: it applies at the game's next launch.");
  });
  $("remote-restore").addEventListener("click", async () => {
    state.editing = false;
    if (await control("/control/remote-config/restore")) notice("The shipped remote document is back.");
  });
}

wire();
loadControls().then(poll);

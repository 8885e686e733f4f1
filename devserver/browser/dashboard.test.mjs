// The dashboard in a real browser: headless Chromium (Debian's chromium, driven by puppeteer-core)
// against a real dev server on a free port.
//   STRAPGO_DEVSERVER_BIN  the server binary (default build/release/strapgo-devserver)
//   STRAPGO_CHROMIUM       the browser (default: chromium on PATH)
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { once } from "node:events";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { launchBrowser, startDevServer } from "./devserver.mjs";

const work = fs.mkdtempSync(path.join(os.tmpdir(), "strapgo-browser-"));
let server, browser, page, base;

function event(name, value = "") {
  return JSON.stringify({
    AppVersion: "1.0.0", BundleId: "com.tavogames.strapandgo", EventTime: "2026-12-24 04:05:06",
    GameEventName: name, GameEventValue: value, TrackerUserIDFA: "browser-test", TrackerUserIDFV: "AndroidNoIDFV",
    TrackerUserPlatform: "Android", Location: "FR",
  });
}

async function post(name, value) {
  const reply = await fetch(`${base}/prod`, { method: "POST", headers: { "Content-Type": "application/json" }, body: event(name, value) });
  assert.equal(reply.status, 200, `posting ${name}`);
}

async function stats() {
  return (await fetch(`${base}/api/stats`)).json();
}

async function controls() {
  return (await fetch(`${base}/api/controls`)).json();
}

// The page's own record of being loaded: a reload would lose it.
async function markPage() {
  await page.evaluate(() => { window.__sameLoad = "still the first load"; });
}

before(async () => {
  server = await startDevServer(work);
  base = server.url;
  // A name of another site that resolves to this server: what DNS rebinding looks like.
  browser = await launchBrowser(work, ["--host-resolver-rules=MAP rebound.test 127.0.0.1"]);
  page = await browser.newPage();
  page.on("dialog", (d) => d.accept());
  await page.setViewport({ width: 1280, height: 900 });
  for (let level = 1; level <= 3; level++) {
    await post(`level_0${level}_started`);
    await post(`level_0${level}_completed`);
  }
  await page.goto(`${base}/`, { waitUntil: "load" });
  await page.waitForFunction(() => document.querySelector("#live")?.classList.contains("on"), { timeout: 10000 });
});

after(async () => {
  await browser?.close();
  await server?.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

describe("the dashboard", () => {
  test("events posted while the page is open appear in its tail within 2 s, without a reload", async () => {
    await markPage();
    // Markup in what the game sends is shown as text, never run.
    const names = ["level_04_started", `<img src=x onerror=__ran=1> ${Date.now() % 100000}`];
    const start = Date.now();
    for (const n of names) await post(n, "é".repeat(80));
    await page.waitForFunction((wanted) => {
      const rows = [...document.querySelectorAll("#tail tbody tr")].map((r) => r.textContent);
      return wanted.every((w) => rows.some((r) => r.includes(w)));
    }, { timeout: 2000, polling: 50 }, names);
    const took = Date.now() - start;
    assert.ok(took <= 2000, `shown after ${took} ms`);
    const page1 = await page.evaluate(() => ({
      same: window.__sameLoad, ran: window.__ran, images: document.querySelectorAll("#tail img").length,
      first: document.querySelector("#tail tbody tr td:nth-child(2)").textContent,
      received: document.querySelector("#tail tbody tr td:nth-child(1)").textContent,
      eventTimeHead: document.querySelector("#tail thead th:nth-child(4)").textContent,
    }));
    assert.equal(page1.same, "still the first load", "the page reloaded");
    assert.equal(page1.ran, undefined, "markup from an event ran in the page");
    assert.equal(page1.images, 0);
    assert.equal(page1.first, names[1], "the newest event is first");
    assert.match(page1.received, /^\d{4}-\d\d-\d\d [0-2]\d:[0-5]\d:[0-5]\d$/, "received time: 24-hour, with the date");
    assert.match(page1.eventTimeHead, /as sent/);
    // The funnel counts what arrived: level 4 started, level 3 won, 100 % from 2 to 3.
    await page.waitForFunction(() => document.querySelector("#funnel-table")?.textContent.includes("4"), { timeout: 10000 });
  });

  test("the reset button empties the store and the page follows", async () => {
    assert.ok((await stats()).events > 0);
    await markPage();
    await page.click("#reset");
    await page.waitForFunction(() => document.querySelector("#tiles .tile .v")?.textContent === "0", { timeout: 10000 });
    assert.equal((await stats()).events, 0);
    assert.equal(await page.evaluate(() => window.__sameLoad), "still the first load");
  });

  test("the controls change the server, and the remote document form saves its copy", async () => {
    await page.click('#ad-modes button[data-mode="error"]');
    await page.waitForFunction(() => document.querySelector('#ad-modes button[data-mode="error"]').getAttribute("aria-pressed") === "true");
    assert.equal((await controls()).adMode, "error");
    await page.click('#ad-modes button[data-mode="ad"]');
    await page.waitForFunction(() => document.querySelector('#ad-modes button[data-mode="ad"]').getAttribute("aria-pressed") === "true");

    const fill = await page.$$("#fill-rates button");
    await fill[2].click(); // 0 %: house ads
    await page.waitForFunction(() => document.querySelector("#fill-note").textContent.includes("fillRate=0"));
    assert.deepEqual((await controls()).gameArgs, ["--set", "services.mediation.fillRate=0"]);

    await page.$eval("#sw-ads_interval", (i) => { i.value = "40"; i.dispatchEvent(new Event("input")); });
    await page.click("#sw-overworld_on_off");
    await page.click("#remote-save");
    // The fill rate's notice also says "next launch": wait for the save's own words.
    await page.waitForFunction(() => document.querySelector("#notice").textContent.includes("Remote document saved"));
    const doc = await (await fetch(`${base}/remote-config`)).json();
    assert.equal(doc.ads_interval, "40");
    assert.equal(doc.overworld_on_off, "0");
    assert.match(await page.$eval("#remote-form", (f) => f.textContent), /next launch/);
  });

  test("a form posted from a page on another origin is refused and changes nothing", async () => {
    await post("kept_event");
    const before = await stats();
    const modeBefore = (await controls()).adMode;
    // Another site: a plain form post to reset, and a script's blind request to the ad mode.
    const other = http.createServer((req, res) => {
      res.writeHead(200, { "Content-Type": "text/html" });
      res.end(`<!doctype html><body>
        <form id="f" method="POST" action="${base}/control/reset"><input name="x" value="1"></form>
        <script>
          fetch("${base}/control/ad-mode", { method: "POST", mode: "no-cors", body: new URLSearchParams({ mode: "error" }) })
            .finally(() => document.getElementById("f").submit());
        </script></body>`);
    });
    other.listen(0, "127.0.0.1");
    await once(other, "listening");
    const attacker = await browser.newPage();
    try {
      await attacker.goto(`http://localhost:${other.address().port}/`, { waitUntil: "load" });
      await attacker.waitForFunction((b) => location.href.startsWith(b), { timeout: 15000 }, base);
      assert.match(await attacker.evaluate(() => document.body.textContent), /token/);
      // The same server under another name (rebinding): the page itself is refused, token and all.
      const rebound = await attacker.goto(`http://rebound.test:${new URL(base).port}/`);
      assert.equal(rebound.status(), 403);
      assert.doesNotMatch(await rebound.text(), /devserver-token/);
    } finally {
      await attacker.close();
      other.close();
    }
    const after = await stats();
    assert.equal(after.events, before.events, "the other page's reset went through");
    assert.equal((await controls()).adMode, modeBefore, "the other page changed the ad mode");
  });

  test("at 400 px wide nothing lies off the right edge", async () => {
    for (let i = 0; i < 30; i++) await post(`a_rather_long_event_name_number_${i}_from_the_game`, "x".repeat(200));
    await page.setViewport({ width: 400, height: 900 });
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => document.querySelectorAll("#tail tbody tr").length >= 20, { timeout: 15000 });
    const over = await page.evaluate(() => {
      const width = document.documentElement.clientWidth;
      const out = [];
      for (const e of document.querySelectorAll("body *")) {
        const r = e.getBoundingClientRect();
        if (r.width > 0 && r.right > width + 1) out.push(`${e.tagName}#${e.id}.${e.className} right ${Math.round(r.right)}`);
      }
      return { width, scroll: document.documentElement.scrollWidth, out: out.slice(0, 8) };
    });
    assert.equal(over.width, 400);
    assert.ok(over.scroll <= over.width, `the page scrolls sideways: ${over.scroll} px`);
    assert.deepEqual(over.out, [], "elements past the right edge");
  });
});

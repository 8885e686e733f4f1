// Photographs a running dev server's dashboard, desktop and phone width, full page.
//   node devserver/browser/screenshot.mjs URL OUT_PREFIX   (writes OUT_PREFIX-desktop.png, -narrow.png)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchBrowser } from "./devserver.mjs";

const [url, prefix] = process.argv.slice(2);
if (!url || !prefix) {
  console.error("usage: screenshot.mjs URL OUT_PREFIX");
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), "strapgo-shot-"));
const browser = await launchBrowser(work);
try {
  const page = await browser.newPage();
  for (const [name, width, height] of [["desktop", 1440, 900], ["narrow", 400, 860]]) {
    await page.setViewport({ width, height, deviceScaleFactor: 1 });
    await page.goto(url, { waitUntil: "load" });
    // Two polls: the first draws the figures, the second shows the page live.
    await page.waitForFunction(() => document.querySelector("#live")?.classList.contains("on"), { timeout: 10000 });
    await new Promise((r) => setTimeout(r, 1200));
    const file = `${prefix}-${name}.png`;
    await page.screenshot({ path: file, fullPage: true });
    console.log(`dashboard: ${file}`);
  }
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}

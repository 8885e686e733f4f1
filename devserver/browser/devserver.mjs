// Shared by the browser test and the screenshot tool: a dev server of our own on a free port, and
// Debian's Chromium under puppeteer-core.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");

let puppeteer;
try {
  puppeteer = (await import("puppeteer-core")).default;
} catch {
  throw new Error("puppeteer-core is not installed in devserver/browser: run scripts/install-deps.sh");
}

/// Starts strapgo-devserver with its store and state in `work`; resolves once it prints its port.
export async function startDevServer(work, extra = []) {
  const bin = process.env.STRAPGO_DEVSERVER_BIN || path.join(root, "build/release/strapgo-devserver");
  const child = spawn(bin, ["--port", "0", "--print-port", "--store", path.join(work, "events.sqlite"),
    "--state", path.join(work, "state"), ...extra], { stdio: ["ignore", "pipe", "pipe"] });
  let log = "";
  child.stderr.on("data", (d) => (log += d));
  const port = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      if (out.includes("\n")) resolve(Number(out.trim().split("\n")[0]));
    });
    child.on("exit", (code) => reject(new Error(`the dev server ${bin} exited (${code}): ${log}`)));
    child.on("error", reject);
  });
  const url = `http://127.0.0.1:${port}`;
  return {
    url,
    port,
    token: fs.readFileSync(path.join(work, "state", "token"), "utf8").trim(),
    log: () => log,
    async stop() {
      if (child.exitCode !== null) return;
      child.kill("SIGTERM");
      await new Promise((resolve) => child.on("exit", resolve));
    },
  };
}

function findChromium() {
  if (process.env.STRAPGO_CHROMIUM) return process.env.STRAPGO_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error("chromium is not installed: run scripts/install-deps.sh");
}

/// Headless Chromium with a fresh profile in `work`; the flags keep it off the network it would
/// otherwise try at every start. Without a sandbox only as root, where it will not start with one.
export async function launchBrowser(work, extra = []) {
  const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--hide-scrollbars", ...extra];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const profile = fs.mkdtempSync(path.join(work, "chromium-"));
  return puppeteer.launch({ executablePath: findChromium(), headless: true, userDataDir: profile, args });
}

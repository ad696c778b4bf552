// Drives the browser page in a real headless Chromium through its DevTools pipe (no other
// package): opens the page once for each visit, with a key script in the URL, waits until the
// program waits for a key or has ended, and writes what the page holds into a folder.
//
//   node browser.js CHROMIUM PAGE OUTDIR VISIT...
//
// Each VISIT is a key script (the URL's #keys=); the visits share one browser profile, so a later
// one sees what an earlier one kept (kalvo.sys). Visit n writes into OUTDIR: visit-n.png (the
// canvas), visit-n.state (the page's state and exit status), and every shot (NAME.png) and
// printout (kalvo-print-NNN.png/.pdf) the page took.
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { pathToFileURL } = require("url");

const [chromium, pagePath, outDir, ...visits] = process.argv.slice(2);
const TIMEOUT_MS = 60000;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kalvo-browser-"));
const browser = spawn(
  chromium,
  ["--remote-debugging-pipe", "--no-sandbox", "--no-first-run", "--disable-gpu",
   "--user-data-dir=" + profile, "about:blank"],
  { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
let browserErrors = "";
browser.stderr.on("data", (data) => { browserErrors += data; });

let nextId = 1;
const pending = new Map();
let received = "";
browser.stdio[4].on("data", (data) => {
  received += data.toString("utf8");
  let end;
  while ((end = received.indexOf("\0")) >= 0) {
    const message = JSON.parse(received.slice(0, end));
    received = received.slice(end + 1);
    const waiter = pending.get(message.id);
    if (waiter === undefined) continue;
    pending.delete(message.id);
    if (message.error) waiter.reject(new Error(JSON.stringify(message.error)));
    else waiter.resolve(message.result);
  }
});

function send(method, params, sessionId) {
  const id = nextId++;
  const message = { id, method, params: params || {} };
  if (sessionId) message.sessionId = sessionId;
  browser.stdio[3].write(JSON.stringify(message) + "\0");
  return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
}

async function evaluate(session, expression) {
  const result = await send("Runtime.evaluate",
    { expression, returnByValue: true, awaitPromise: true }, session);
  if (result.exceptionDetails) throw new Error(expression + ": " + JSON.stringify(result.exceptionDetails));
  return result.result.value;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Bytes as base64 in the page, in slices that String.fromCharCode takes.
const BASE64 = `(bytes) => { let s = ""; for (let i = 0; i < bytes.length; i += 32768)
  s += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768)); return btoa(s); }`;

async function visit(session, index, script) {
  await send("Page.navigate", { url: "about:blank" }, session);
  const url = pathToFileURL(path.resolve(pagePath)).href +
    (script === "" ? "" : "#keys=" + encodeURIComponent(script));
  await send("Page.navigate", { url }, session);
  const started = Date.now();
  let state = "";
  for (;;) {
    state = await evaluate(session, "document.body ? (document.body.dataset.kalvo || '') : ''");
    if (state === "waiting" || state === "ended") break;
    if (Date.now() - started > TIMEOUT_MS) throw new Error("visit " + index + ": still " + state);
    await sleep(50);
  }
  const held = await evaluate(session, `(async () => {
    const page = Module.kalvoPage;
    await page.saving;
    const base64 = ${BASE64};
    const files = {};
    for (const [name, url] of Object.entries(page.shots)) files[name + ".png"] = url.split(",")[1];
    for (const [name, bytes] of Object.entries(page.printouts)) files[name] = base64(bytes);
    files["visit-${index}.png"] = document.getElementById("screen").toDataURL("image/png").split(",")[1];
    files["visit-${index}.state"] = btoa(document.body.dataset.kalvo + " " +
      (document.body.dataset.kalvoStatus || "") + "\\n" + document.getElementById("messages").textContent);
    return files;
  })()`);
  for (const [name, data] of Object.entries(held))
    fs.writeFileSync(path.join(outDir, name), Buffer.from(data, "base64"));
}

async function main() {
  const { targetId } = await send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
  await send("Page.enable", {}, sessionId);
  await send("Browser.setDownloadBehavior", { behavior: "deny" });
  for (let i = 0; i < visits.length; i++) await visit(sessionId, i + 1, visits[i]);
}

const timer = setTimeout(() => {
  console.error("the browser did not finish in time\n" + browserErrors);
  process.exit(2);
}, TIMEOUT_MS * (visits.length + 1));

main().then(
  () => finish(0),
  (error) => {
    console.error(String(error.stack || error) + "\n" + browserErrors);
    finish(1);
  });

function finish(status) {
  clearTimeout(timer);
  browser.kill();
  browser.on("exit", () => {
    fs.rmSync(profile, { recursive: true, force: true });
    process.exit(status);
  });
}

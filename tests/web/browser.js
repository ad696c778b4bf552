// Drives the browser page in a real headless Chromium through its DevTools pipe (no other
// package): opens the page once for each visit, with a key script in the URL, waits until the
// program waits for a key or has ended, and writes what the page holds into a folder.
//
//   node browser.js CHROMIUM PAGE OUTDIR VISIT...     (PAGE a file or an http: address)
//
// Each VISIT is a key script (the URL's #keys=), or type:KEYS, which types KEYS (a JSON array of
// the browser's key names, "Enter", "ArrowDown", "F12", "a") on the keyboard of the page already
// open, file:PATH, which chooses that file in the page's file picker, or drop:PATH, which drops it
// on the page. The visits share one browser profile, so a later one sees what an earlier one kept
// (kalvo.sys). Visit n writes into OUTDIR: visit-n.png (the canvas), visit-n.state (the page's
// state and exit status, the id of the focused element, the page's messages), and every shot
// (NAME.png) and printout (kalvo-print-NNN.png/.pdf) the page took. With KALVO_PAGE_SCREENSHOT
// set, a picture of the whole page after visit n goes to $KALVO_PAGE_SCREENSHOT-n.png.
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

// The virtual key codes of the keys that are not characters.
const keyCodes = {
  Enter: 13, Escape: 27, Backspace: 8, Tab: 9, ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39,
  ArrowDown: 40, Home: 36, End: 35, PageUp: 33, PageDown: 34, Insert: 45, Delete: 46,
};
for (let n = 1; n <= 12; n++) keyCodes["F" + n] = 111 + n;

async function typeKeys(session, keys) {
  for (const key of keys) {
    const event = { key, code: key, windowsVirtualKeyCode: keyCodes[key] || key.toUpperCase().charCodeAt(0) };
    if (!(key in keyCodes)) event.text = key;
    else if (key === "Enter") event.text = "\r";
    await send("Input.dispatchKeyEvent", Object.assign({ type: event.text ? "keyDown" : "rawKeyDown" }, event), session);
    await send("Input.dispatchKeyEvent", Object.assign({ type: "keyUp" }, event), session);
  }
}

// Chooses a file in the page's file picker, as a person would, and waits until it is added.
async function chooseFile(session, file) {
  const { root } = await send("DOM.getDocument", {}, session);
  const { nodeId } = await send("DOM.querySelector", { nodeId: root.nodeId, selector: "#files" }, session);
  const before = await evaluate(session, "document.getElementById('added').children.length");
  await send("DOM.setFileInputFiles", { files: [path.resolve(file)], nodeId }, session);
  while (await evaluate(session, "document.getElementById('added').children.length") === before)
    await sleep(20);
}

// Drops a file on the middle of the screen, as a person would from a file manager.
async function dropFile(session, file) {
  const before = await evaluate(session, "document.getElementById('added').children.length");
  const data = { items: [], files: [path.resolve(file)], dragOperationsMask: 1 };
  for (const type of ["dragEnter", "dragOver", "drop"])
    await send("Input.dispatchDragEvent", { type, x: 400, y: 300, data }, session);
  while (await evaluate(session, "document.getElementById('added').children.length") === before)
    await sleep(20);
}

async function visit(session, index, script) {
  if (script.startsWith("file:")) {
    await chooseFile(session, script.slice(5));
  } else if (script.startsWith("drop:")) {
    await dropFile(session, script.slice(5));
  } else if (script.startsWith("type:")) {
    await typeKeys(session, JSON.parse(script.slice(5)));
  } else {
    await send("Page.navigate", { url: "about:blank" }, session);
    const base = /^https?:/.test(pagePath) ? pagePath : pathToFileURL(path.resolve(pagePath)).href;
    const url = base +
      (script === "" ? "" : "#keys=" + encodeURIComponent(script));
    await send("Page.navigate", { url }, session);
  }
  const started = Date.now();
  let state = "";
  for (;;) {
    state = await evaluate(session, "typeof Module === 'object' && Module.kalvoPage && document.body && " +
      "Module.kalvoPage.pendingKeys() === 0 ? " +
      "(document.body.dataset.kalvo || '') : ''");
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
      (document.body.dataset.kalvoStatus || "") + "\\nfocus=" + (document.activeElement || {}).id +
      "\\nadded=" + document.getElementById("added").textContent +
      "\\n" + document.getElementById("messages").textContent);
    return files;
  })()`);
  // A picture of the whole page, for a person to look at.
  if (process.env.KALVO_PAGE_SCREENSHOT) {
    const { data } = await send("Page.captureScreenshot", { format: "png" }, session);
    fs.writeFileSync(process.env.KALVO_PAGE_SCREENSHOT + "-" + index + ".png", Buffer.from(data, "base64"));
  }
  for (const [name, data] of Object.entries(held))
    fs.writeFileSync(path.join(outDir, name), Buffer.from(data, "base64"));
}

async function main() {
  const { targetId } = await send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
  await send("Page.enable", {}, sessionId);
  await send("Emulation.setDeviceMetricsOverride",
    { width: 1100, height: 950, deviceScaleFactor: 1, mobile: false }, sessionId);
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

// Drives the browser page in a real headless browser with nothing but node: Chromium through its
// DevTools pipe, Firefox through WebDriver BiDi on a local WebSocket. Opens the page once for
// each visit, with a key script in the URL, waits until the program waits for a key or has
// ended and every download the page offered is on disk, and writes what the page shows into a
// folder.
//
//   node browser.js [--touch] chromium|firefox BROWSER PAGE OUTDIR VISIT...
//   node browser.js [--touch] chromium|firefox BROWSER --serve
//
// BROWSER is the browser's program, PAGE a file or an http: address. The first form runs one
// session of visits and ends with status 0 when all of them ran through. With --serve one browser
// runs sessions one after another, each given as a line on standard input, a JSON array
// [PAGE, OUTDIR, VISIT...]; for each it writes a line on standard output, {"status":N} with the
// status the first form would end with, after what went wrong on standard error. It ends when
// its input ends, or after a session that failed. Each VISIT is a key script
// (the URL's #keys=), or type:KEYS, which types KEYS (a JSON array of the browser's key names,
// "Enter", "ArrowDown", "F12", "a") on the keyboard of the page already open, file:PATH, which
// chooses that file in the page's file picker, drop:PATH, which drops it on the page,
// drop:[FILE...], which drops several at once (each FILE a path, or [PATH, NAME] for the bytes of
// PATH under a name a file on disk cannot have), click:ID, which clicks the middle of the element
// of that id with the mouse (scrolled into view first), store:NAME=PATH, which puts the bytes
// of PATH in the page's IndexedDB under NAME as the page keeps kalvo.sys there, script:PATH, which opens the page with the key
// script in that file (one too long for a command line), address:#FRAGMENT, which opens the page
// with that fragment as it is, not encoded, size:WIDTHxHEIGHT, which gives the page a
// window of that size (1100x950 at the start), tap:[ID...], which taps the middle of each of those
// elements with a finger, or write:TEXT, which writes TEXT into the element with the focus as a
// phone's keyboard does (Firefox, which cannot, types its characters' keys into it). The visits
// of a session share its storage, so a later one sees what an earlier one kept (kalvo.sys); each
// session starts with none, in a browser context of its own.
//
// Visit n writes into OUTDIR: visit-n.png (the canvas's pixels), visit-n-window.png (the window
// as the browser shows it), visit-n.state (the page's state and exit status, then lines
// focus=, added= the lines of the list of added files joined by " | ", canvas=LEFT TOP WIDTH HEIGHT
// of the canvas in the window, window=WIDTH HEIGHT, page=WIDTH HEIGHT of the whole page, ended=
// the page's line on the program's end, setup= its line on a kept set-up the program could not
// read, time= the milliseconds from the page's start until the visit saw it wait or end, to 50 ms,
// backing= the canvas's own WIDTH HEIGHT, samples= the lines of the list of samples, findings=
// the lines the check of the added files gave and findingColours= their CSS colours,
// messageColours= the colours of the page's messages, each list joined by " | ", and the page's
// messages), visit-n.controls (a line for each control: its id or text, then "reachable" when it
// can be scrolled into the window and clicked there, "unreachable", or "absent" when hidden),
// and visit-n.share (lines link= the page's link to its chart, link-note= the line above it,
// touch-keys= "hidden", or "shown TOP" with the top of the row of on-screen keys in the
// window). Every download (the shots NAME.png, the printouts kalvo-print-NNN.png and .pdf, the
// printer's bytes kalvo-lptN.prn) is saved into OUTDIR by the browser itself.
//
// With --touch, every session's page is on a touch screen and has no keyboard or mouse: Chromium
// emulates one in each tab; Firefox, whose remote protocol cannot, is started with the
// preferences of one (no fine pointer, touch points).
//
// Chromium drops a file as a file manager would; Firefox's remote protocol has no dragging of
// files, so there (and for several files at once in both) the drop is the page's own drop event,
// carrying files that the browser reads from disk itself, as it would a file manager's. With
// KALVO_BROWSER_TRACE set, every message to and from the browser is logged on standard error.
"use strict";

const { spawn } = require("child_process");
const crypto = require("crypto");
const fs = require("fs");
const net = require("net");
const os = require("os");
const path = require("path");
const { pathToFileURL } = require("url");

// --touch: a touch screen without a keyboard or a mouse in every session (see touchPage).
const touch = process.argv[2] === "--touch";
const [kind, browserProgram, ...session] = process.argv.slice(touch ? 3 : 2);
const serving = session.length === 1 && session[0] === "--serve";
if ((kind !== "chromium" && kind !== "firefox") || (!serving && session.length < 2)) {
  console.error("usage: node browser.js [--touch] chromium|firefox BROWSER PAGE OUTDIR VISIT...\n" +
    "       node browser.js [--touch] chromium|firefox BROWSER --serve");
  process.exit(2);
}
// The page and the folder of the session now running.
let pagePath = "";
let outDir = "";
const TIMEOUT_MS = 60000;
const trace = (what) => {
  if (process.env.KALVO_BROWSER_TRACE) console.error((Date.now() % 100000) + " " + what);
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The virtual key codes of the keys that are not characters (Chromium's key events).
const keyCodes = {
  Enter: 13, Escape: 27, Backspace: 8, Tab: 9, ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39,
  ArrowDown: 40, Home: 36, End: 35, PageUp: 33, PageDown: 34, Insert: 45, Delete: 46,
};
for (let n = 1; n <= 12; n++) keyCodes["F" + n] = 111 + n;

// The same keys as WebDriver's key values (Firefox's key actions).
const webDriverKeys = {
  Enter: "\uE007", Escape: "\uE00C", Backspace: "\uE003", Tab: "\uE004", ArrowLeft: "\uE012",
  ArrowUp: "\uE013", ArrowRight: "\uE014", ArrowDown: "\uE015", Home: "\uE011", End: "\uE010",
  PageUp: "\uE00E", PageDown: "\uE00F", Insert: "\uE016", Delete: "\uE017",
};
for (let n = 1; n <= 12; n++) webDriverKeys["F" + n] = String.fromCharCode(0xe031 + n - 1);

// The browser's profile, fresh for this run and removed at its end. The sessions' storage is in
// their own browser contexts, which are removed with their sessions.
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kalvo-browser-"));
let browser = null;
let browserErrors = "";
// Downloads finished in all, and before the page now open was loaded (its count starts at 0).
let downloadsDone = 0;
let downloadsAtLoad = 0;

// The browser runs in a process group of its own, whose id is its process id, so that the end
// of its last helper process can be seen: the profile is removed only after that.
function startBrowser(args, stdio, environment) {
  browser = spawn(browserProgram, args,
    { stdio, detached: true, env: Object.assign({}, process.env, environment) });
  browser.stderr.on("data", (data) => { browserErrors += data; });
  browser.on("error", (error) => { browserErrors += String(error) + "\n"; });
}

// Chromium's DevTools protocol on the pipe of file descriptors 3 (to it) and 4 (from it), each
// message ended by a zero byte.
class Chromium {
  async start() {
    const args = ["--headless", "--remote-debugging-pipe", "--disable-gpu", "--disable-quic",
      "--no-first-run", "--disable-background-networking", "--disable-component-update",
      "--disable-sync", "--user-data-dir=" + profile];
    // Its sandbox refuses to run as root.
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
    args.push("about:blank");
    startBrowser(args, ["ignore", "ignore", "pipe", "pipe", "pipe"], {});
    this.nextId = 1;
    this.pending = new Map();
    let received = "";
    browser.stdio[4].on("data", (data) => {
      received += data.toString("utf8");
      let end;
      while ((end = received.indexOf("\0")) >= 0) {
        this.receive(JSON.parse(received.slice(0, end)));
        received = received.slice(end + 1);
      }
    });
  }

  // A tab in a browser context of its own, whose downloads go to the session's folder.
  async openSession() {
    const { browserContextId } = await this.send("Target.createBrowserContext", {});
    this.browserContext = browserContextId;
    const { targetId } = await this.send("Target.createTarget",
      { url: "about:blank", browserContextId });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    this.session = sessionId;
    await this.send("Page.enable", {}, sessionId);
    if (touch)
      await this.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 },
        sessionId);
    await this.send("Browser.setDownloadBehavior", { behavior: "allow", browserContextId,
      downloadPath: path.resolve(outDir), eventsEnabled: true });
  }

  // The context removed, with its tab and all it kept.
  closeSession() {
    return this.send("Target.disposeBrowserContext", { browserContextId: this.browserContext });
  }

  receive(message) {
    if (message.method === "Browser.downloadProgress" && message.params.state === "completed")
      downloadsDone++;
    trace("got " + JSON.stringify(message).slice(0, 200));
    const waiter = this.pending.get(message.id);
    if (message.id === undefined || waiter === undefined) return;
    this.pending.delete(message.id);
    if (message.error) waiter.reject(new Error(JSON.stringify(message.error)));
    else waiter.resolve(message.result);
  }

  send(method, params, sessionId) {
    const id = this.nextId++;
    const message = { id, method, params: params || {} };
    trace("send " + method);
    if (sessionId) message.sessionId = sessionId;
    browser.stdio[3].write(JSON.stringify(message) + "\0");
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  async evaluate(expression) {
    const result = await this.send("Runtime.evaluate",
      { expression, returnByValue: true, awaitPromise: true }, this.session);
    if (result.exceptionDetails) throw new Error(expression + ": " + JSON.stringify(result.exceptionDetails));
    return result.result.value;
  }

  navigate(url) {
    return this.send("Page.navigate", { url }, this.session);
  }

  setWindow(width, height) {
    return this.send("Emulation.setDeviceMetricsOverride",
      { width, height, deviceScaleFactor: 1, mobile: false }, this.session);
  }

  async windowPicture() {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" }, this.session);
    return Buffer.from(data, "base64");
  }

  async typeKeys(keys) {
    for (const key of keys) {
      const event = { key, code: key, windowsVirtualKeyCode: keyCodes[key] || key.toUpperCase().charCodeAt(0) };
      if (!(key in keyCodes)) event.text = key;
      else if (key === "Enter") event.text = "\r";
      const down = Object.assign({ type: event.text ? "keyDown" : "rawKeyDown" }, event);
      await this.send("Input.dispatchKeyEvent", down, this.session);
      await this.send("Input.dispatchKeyEvent", Object.assign({ type: "keyUp" }, event), this.session);
    }
  }

  // Gives the file input of that selector the files, as if the user had chosen them.
  async setFiles(selector, files) {
    const { root } = await this.send("DOM.getDocument", {}, this.session);
    const { nodeId } = await this.send("DOM.querySelector",
      { nodeId: root.nodeId, selector }, this.session);
    await this.send("DOM.setFileInputFiles",
      { files: files.map((file) => path.resolve(file)), nodeId }, this.session);
  }

  chooseFile(file) {
    return this.setFiles("#files", [file]);
  }

  async click(x, y) {
    for (const type of ["mouseMoved", "mousePressed", "mouseReleased"])
      await this.send("Input.dispatchMouseEvent",
        { type, x, y, button: "left", buttons: type === "mousePressed" ? 1 : 0, clickCount: 1 },
        this.session);
  }

  // A finger's tap, as a touch screen gives it.
  async tap(x, y) {
    await this.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] },
      this.session);
    await this.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] },
      this.session);
  }

  // Text into the element with the focus as a phone's keyboard writes it, with no key events.
  write(text) {
    return this.send("Input.insertText", { text }, this.session);
  }

  // On the middle of the screen, as from a file manager.
  async dropFile(file) {
    const rect = await this.evaluate("(() => { const r = document.getElementById('screen')" +
      ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()");
    const data = { items: [], files: [path.resolve(file)], dragOperationsMask: 1 };
    for (const type of ["dragEnter", "dragOver", "drop"])
      await this.send("Input.dispatchDragEvent", { type, x: rect[0], y: rect[1], data }, this.session);
  }

  // Asked to close, Chromium writes its profile out before it ends.
  async close() {
    const ended = new Promise((resolve) => browser.on("exit", resolve));
    this.send("Browser.close").catch(() => {});
    const timer = setTimeout(() => browser.kill("SIGKILL"), 10000);
    await ended;
    clearTimeout(timer);
  }
}

// A WebSocket client for the one local connection to Firefox: text messages only, as RFC 6455
// frames them (the client's frames masked, the server's not).
function openWebSocket(address, onMessage) {
  const { hostname, port, pathname } = new URL(address);
  const socket = net.connect(Number(port), hostname);
  const key = crypto.randomBytes(16).toString("base64");
  let buffer = Buffer.alloc(0);
  let upgraded = false;
  let pieces = [];

  function sendFrame(opcode, payload) {
    const mask = crypto.randomBytes(4);
    let header;
    if (payload.length < 126) {
      header = Buffer.from([0x80 | opcode, 0x80 | payload.length]);
    } else if (payload.length < 65536) {
      header = Buffer.alloc(4);
      header.writeUInt16BE(payload.length, 2);
      header[1] = 0x80 | 126;
    } else {
      header = Buffer.alloc(10);
      header.writeBigUInt64BE(BigInt(payload.length), 2);
      header[1] = 0x80 | 127;
    }
    header[0] = 0x80 | opcode;
    const masked = Buffer.alloc(payload.length);
    for (let i = 0; i < payload.length; i++) masked[i] = payload[i] ^ mask[i % 4];
    socket.write(Buffer.concat([header, mask, masked]));
  }

  function readFrames() {
    for (;;) {
      if (buffer.length < 2) return;
      let length = buffer[1] & 0x7f;
      let start = 2;
      if (length === 126) {
        if (buffer.length < 4) return;
        length = buffer.readUInt16BE(2);
        start = 4;
      } else if (length === 127) {
        if (buffer.length < 10) return;
        length = Number(buffer.readBigUInt64BE(2));
        start = 10;
      }
      if (buffer.length < start + length) return;
      const fin = (buffer[0] & 0x80) !== 0;
      const opcode = buffer[0] & 0x0f;
      const payload = buffer.subarray(start, start + length);
      buffer = buffer.subarray(start + length);
      if (opcode === 0x9) {
        sendFrame(0xa, payload);
      } else if (opcode === 0x1 || opcode === 0x0) {
        pieces.push(Buffer.from(payload));
        if (fin) {
          const text = Buffer.concat(pieces).toString("utf8");
          pieces = [];
          onMessage(text);
        }
      } else if (opcode === 0x8) {
        socket.end();
      }
    }
  }

  return new Promise((resolve, reject) => {
    socket.on("error", reject);
    socket.on("connect", () => socket.write(
      `GET ${pathname} HTTP/1.1\r\nHost: ${hostname}:${port}\r\nUpgrade: websocket\r\n` +
      `Connection: Upgrade\r\nSec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`));
    socket.on("data", (data) => {
      buffer = Buffer.concat([buffer, data]);
      if (!upgraded) {
        const end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const head = buffer.subarray(0, end).toString("latin1");
        buffer = buffer.subarray(end + 4);
        if (!/^HTTP\/1\.1 101/.test(head)) {
          reject(new Error("no WebSocket at " + address + ": " + head.split("\r\n")[0]));
          return;
        }
        upgraded = true;
        resolve({ send: (text) => sendFrame(0x1, Buffer.from(text, "utf8")), socket });
      }
      readFrames();
    });
  });
}

// Firefox's remote protocol has no touch emulation: a touch screen and no other pointer are its
// preferences, for the whole browser.
const FIREFOX_TOUCH_PREFS = [["ui.primaryPointerCapabilities", 1], ["ui.allPointerCapabilities", 1],
  ["dom.w3c_touch_events.enabled", 1], ["dom.maxtouchpoints.testing.value", 5]]
  .map(([name, value]) => `user_pref("${name}", ${value});\n`).join("");

// Firefox's WebDriver BiDi, which it serves on a local port it names on standard error.
class Firefox {
  async start() {
    if (touch) fs.writeFileSync(path.join(profile, "user.js"), FIREFOX_TOUCH_PREFS);
    startBrowser(["--headless", "--no-remote", "--profile", profile, "--remote-debugging-port=0",
      "about:blank"], ["ignore", "ignore", "pipe"], { MOZ_CRASHREPORTER_DISABLE: "1" });
    const address = await new Promise((resolve, reject) => {
      const look = () => {
        const found = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(browserErrors);
        if (found) resolve(found[1]);
      };
      browser.stderr.on("data", look);
      browser.on("exit", () => reject(new Error("firefox ended before it listened")));
      look();
    });
    this.nextId = 1;
    this.pending = new Map();
    this.socket = await openWebSocket(address + "/session", (text) => this.receive(JSON.parse(text)));
    await this.send("session.new", { capabilities: {} });
    await this.send("session.subscribe", { events: ["browsingContext.downloadEnd"] });
  }

  // A tab in a user context of its own (its own storage), whose downloads go to the session's
  // folder. The browser's first tab stays open meanwhile, so that it never closes its last one.
  async openSession() {
    const { userContext } = await this.send("browser.createUserContext", {});
    this.userContext = userContext;
    const { context } = await this.send("browsingContext.create", { type: "tab", userContext });
    this.context = context;
    await this.send("browser.setDownloadBehavior", { userContexts: [userContext],
      downloadBehavior: { type: "allowed", destinationFolder: path.resolve(outDir) } });
  }

  // The user context removed, with its tab and all it kept.
  closeSession() {
    return this.send("browser.removeUserContext", { userContext: this.userContext });
  }

  receive(message) {
    if (message.method === "browsingContext.downloadEnd" && message.params.status === "complete")
      downloadsDone++;
    trace("got " + (message.method || message.id));
    const waiter = this.pending.get(message.id);
    if (message.id === undefined || waiter === undefined) return;
    this.pending.delete(message.id);
    if (message.type === "error") waiter.reject(new Error(message.error + ": " + message.message));
    else waiter.resolve(message.result);
  }

  send(method, params) {
    const id = this.nextId++;
    trace("send " + method + " " + JSON.stringify(params).slice(0, 80));
    this.socket.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  // The value as JSON, which covers what the visits read (strings, numbers, arrays).
  async evaluate(expression) {
    const reply = await this.send("script.evaluate", {
      expression: `(async () => JSON.stringify(await (${expression})))()`,
      target: { context: this.context }, awaitPromise: true,
    });
    if (reply.type === "exception")
      throw new Error(expression + ": " + JSON.stringify(reply.exceptionDetails));
    return reply.result.type === "string" ? JSON.parse(reply.result.value) : undefined;
  }

  navigate(url) {
    return this.send("browsingContext.navigate", { context: this.context, url, wait: "complete" });
  }

  setWindow(width, height) {
    return this.send("browsingContext.setViewport",
      { context: this.context, viewport: { width, height }, devicePixelRatio: 1 });
  }

  async windowPicture() {
    const { data } = await this.send("browsingContext.captureScreenshot", { context: this.context });
    return Buffer.from(data, "base64");
  }

  async typeKeys(keys) {
    const actions = [];
    for (const key of keys) {
      const value = webDriverKeys[key] || key;
      actions.push({ type: "keyDown", value }, { type: "keyUp", value });
    }
    await this.send("input.performActions",
      { context: this.context, actions: [{ type: "key", id: "keyboard", actions }] });
  }

  // A press of a pointer of that type ("mouse", "touch") at x, y.
  async press(pointerType, x, y) {
    await this.send("input.performActions", {
      context: this.context,
      actions: [{ type: "pointer", id: pointerType, parameters: { pointerType }, actions: [
        { type: "pointerMove", x: Math.round(x), y: Math.round(y) },
        { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }] }],
    });
  }

  click(x, y) {
    return this.press("mouse", x, y);
  }

  tap(x, y) {
    return this.press("touch", x, y);
  }

  // BiDi has no writing of text without keys: the characters' keys, into the element with the
  // focus, where the page takes none of them for itself.
  write(text) {
    return this.typeKeys(Array.from(text));
  }

  async setFiles(selector, files) {
    const reply = await this.send("script.evaluate", {
      expression: `document.querySelector(${JSON.stringify(selector)})`,
      target: { context: this.context }, awaitPromise: false, resultOwnership: "root",
    });
    await this.send("input.setFiles", {
      context: this.context, element: { sharedId: reply.result.sharedId },
      files: files.map((file) => path.resolve(file)),
    });
  }

  chooseFile(file) {
    return this.setFiles("#files", [file]);
  }

  dropFile(file) {
    return dropOnPage(this, [file]);
  }

  async close() {
    const ended = new Promise((resolve) => browser.on("exit", resolve));
    this.send("browser.close", {}).catch(() => {});
    const timer = setTimeout(() => browser.kill("SIGKILL"), 10000);
    await ended;
    clearTimeout(timer);
  }
}

// Drops files on the page's screen through the page's own drop event. The files on disk are
// first chosen in a file input made for the moment, so that the browser reads them itself (a
// large one need not be read at all); a [PATH, NAME] file is made in the page from PATH's bytes.
async function dropOnPage(page, files) {
  const onDisk = files.filter((file) => typeof file === "string");
  // Each file as the index of its place in the input's files, or its bytes and name.
  let next = 0;
  const order = files.map((file) => typeof file === "string" ? next++ :
    [fs.readFileSync(file[0]).toString("base64"), file[1]]);
  await page.evaluate(`(() => {
    const input = document.createElement("input");
    input.type = "file";
    input.multiple = true;
    input.id = "dropped-files";
    input.hidden = true;
    document.body.appendChild(input);
    return 0;
  })()`);
  if (onDisk.length > 0) await page.setFiles("#dropped-files", onDisk);
  await page.evaluate(`(() => {
    const input = document.getElementById("dropped-files");
    const files = new DataTransfer();
    for (const file of ${JSON.stringify(order)}) {
      if (typeof file === "number") files.items.add(input.files[file]);
      else
        files.items.add(new File([Uint8Array.from(atob(file[0]), (c) => c.charCodeAt(0))], file[1]));
    }
    input.remove();
    const screen = document.getElementById("screen");
    for (const type of ["dragenter", "dragover", "drop"])
      screen.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: files }));
    return 0;
  })()`);
}

// Gives the page files as give does and waits until the list of added files has a line for each
// of them: the page reads a file it is given in its own time.
async function giveFiles(page, give, count) {
  const lines = () => page.evaluate("document.getElementById('added').children.length");
  const before = await lines();
  await give();
  const started = Date.now();
  while (await lines() < before + count) {
    if (Date.now() - started > TIMEOUT_MS) throw new Error("the files given were never listed");
    await sleep(20);
  }
}

// Puts bytes in the page's IndexedDB as the page keeps kalvo.sys.
function store(page, name, file) {
  const bytes = fs.readFileSync(file).toString("base64");
  return page.evaluate(`new Promise((resolve, reject) => {
    const request = indexedDB.open("kalvo", 1);
    request.onupgradeneeded = () => request.result.createObjectStore("files");
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      const transaction = db.transaction("files", "readwrite");
      transaction.objectStore("files").put(
        Uint8Array.from(atob(${JSON.stringify(bytes)}), (c) => c.charCodeAt(0)),
        ${JSON.stringify(name)});
      transaction.oncomplete = () => { db.close(); resolve(0); };
      transaction.onerror = () => { db.close(); reject(transaction.error); };
    };
  })`);
}

// The middle of the element of that id, in the window.
// The middle of the element with that id in the window, scrolled into view first, as the user
// scrolls the page's lists to it.
function middleOf(page, id) {
  return page.evaluate(`(() => {
    const control = document.getElementById(${JSON.stringify(id)});
    control.scrollIntoView({ block: "nearest", inline: "nearest" });
    const box = control.getBoundingClientRect();
    return [box.left + box.width / 2, box.top + box.height / 2]; })()`);
}

// Opens the page afresh, with that fragment after its address.
async function open(page, fragment) {
  await page.navigate("about:blank");
  downloadsAtLoad = downloadsDone;
  const base = /^https?:/.test(pagePath) ? pagePath : pathToFileURL(path.resolve(pagePath)).href;
  await page.navigate(base + fragment);
}

async function visit(page, index, script) {
  if (script.startsWith("file:")) {
    await giveFiles(page, () => page.chooseFile(script.slice(5)), 1);
  } else if (script.startsWith("drop:[")) {
    const files = JSON.parse(script.slice(5));
    await giveFiles(page, () => dropOnPage(page, files), files.length);
  } else if (script.startsWith("drop:")) {
    await giveFiles(page, () => page.dropFile(script.slice(5)), 1);
  } else if (script.startsWith("store:")) {
    const [name, file] = script.slice(6).split(/=(.*)/s);
    await store(page, name, file);
  } else if (script.startsWith("type:")) {
    await page.typeKeys(JSON.parse(script.slice(5)));
  } else if (script.startsWith("click:")) {
    const middle = await middleOf(page, script.slice(6));
    await page.click(middle[0], middle[1]);
  } else if (script.startsWith("tap:")) {
    for (const id of JSON.parse(script.slice(4))) {
      const middle = await middleOf(page, id);
      await page.tap(middle[0], middle[1]);
    }
  } else if (script.startsWith("write:")) {
    await page.write(script.slice(6));
  } else if (script.startsWith("script:")) {
    await open(page, "#keys=" + encodeURIComponent(fs.readFileSync(script.slice(7), "utf8")));
  } else if (script.startsWith("address:")) {
    await open(page, script.slice(8));
  } else if (script.startsWith("size:")) {
    const [width, height] = script.slice(5).split("x").map(Number);
    await page.setWindow(width, height);
    // A program that runs draws the canvas again at the size it is now shown at when it next
    // looks (every few milliseconds while it waits): the visit sees the canvas once it has.
    const resized = Date.now();
    while (!await page.evaluate("(() => { const screen = document.getElementById('screen'); " +
      "return typeof Module !== 'object' || !Module.kalvoPage || !screen || " +
      "document.body.dataset.kalvo === 'ended' || " +
      "Module.kalvoPage.canvasSize() === screen.width * 65536 + screen.height; })()")
      .catch(() => true)) {
      if (Date.now() - resized > TIMEOUT_MS) throw new Error("visit " + index + ": canvas not redrawn");
      await sleep(20);
    }
  } else {
    await open(page, script === "" ? "" : "#keys=" + encodeURIComponent(script));
  }
  const started = Date.now();
  let seenAtMs = 0;
  for (;;) {
    // Between the two navigations the page may not answer yet.
    const [state, nowMs] = await page.evaluate("[typeof Module === 'object' && Module.kalvoPage " +
      "&& document.body && Module.kalvoPage.pendingKeys() === 0 ? " +
      "(document.body.dataset.kalvo || '') : '', performance.now()]").catch(() => ["", 0]);
    seenAtMs = nowMs;
    if (state === "waiting" || state === "ended") break;
    if (Date.now() - started > TIMEOUT_MS) throw new Error("visit " + index + ": still " + state);
    await sleep(50);
  }
  await page.evaluate("Module.kalvoPage.saving.then(() => 0)");
  // Every download offered, on disk.
  while (downloadsDone - downloadsAtLoad < await page.evaluate("Module.kalvoPage.offered")) {
    if (Date.now() - started > TIMEOUT_MS) throw new Error("visit " + index + ": downloads missing");
    await sleep(20);
  }
  const held = await page.evaluate(`(() => {
    // The lines of text of those elements, or their colours.
    const lines = (selector, colours) => Array.from(document.querySelectorAll(selector),
      (line) => colours ? getComputedStyle(line).color : line.textContent.replace(/\\n$/, ""));
    const screen = document.getElementById("screen");
    const box = screen.getBoundingClientRect();
    const trouble = document.getElementById("setup-trouble");
    return [screen.toDataURL("image/png").split(",")[1],
      document.body.dataset.kalvo + " " + (document.body.dataset.kalvoStatus || "") +
      "\\nfocus=" + (document.activeElement || {}).id +
      "\\nadded=" + Array.from(document.getElementById("added").children,
        (item) => (item.querySelector(".file") || item).textContent).join(" | ") +
      "\\ncanvas=" + [box.left, box.top, box.width, box.height].join(" ") +
      "\\nwindow=" + window.innerWidth + " " + window.innerHeight +
      "\\npage=" + document.documentElement.scrollWidth + " " + document.documentElement.scrollHeight +
      "\\nended=" + (document.getElementById("ended").hidden ? "" : document.getElementById("ended").textContent) +
      "\\ntime=" + ${Math.round(seenAtMs)} +
      "\\nbacking=" + screen.width + " " + screen.height +
      "\\nsamples=" + Array.from(document.querySelectorAll("#samples li"),
        (item) => item.textContent).join(" | ") +
      "\\nfindings=" + lines("#added .findings > span").join(" | ") +
      "\\nfindingColours=" + lines("#added .findings > span", true).join(" | ") +
      "\\nmessageColours=" + lines("#messages > span", true).join(" | ") +
      "\\nsetup=" +
        (trouble && !trouble.hidden ? document.getElementById("setup-text").textContent : "") +
      "\\n" + document.getElementById("messages").textContent];
  })()`);
  fs.writeFileSync(path.join(outDir, `visit-${index}.png`), Buffer.from(held[0], "base64"));
  fs.writeFileSync(path.join(outDir, `visit-${index}.state`), held[1]);
  fs.writeFileSync(path.join(outDir, `visit-${index}-window.png`), await page.windowPicture());
  fs.writeFileSync(path.join(outDir, `visit-${index}.share`), await page.evaluate(`(() => {
    const row = document.getElementById("touch-keys");
    return "link=" + document.getElementById("link").value +
      "\\nlink-note=" + document.getElementById("link-note").textContent +
      "\\ntouch-keys=" + (row.hidden ? "hidden" : "shown " + row.getBoundingClientRect().top);
  })()`));

  // Then, the window's picture taken, each control of the page brought into view as the user
  // would scroll to it: visit-n.controls says for each whether it is then wholly in the window
  // and the topmost thing at its middle, so that a click there reaches it. The page is scrolled
  // back as it was, for the visits after this one.
  const controls = await page.evaluate(`(() => {
    const scrolled = Array.from(document.querySelectorAll("*"),
      (element) => [element, element.scrollLeft, element.scrollTop]);
    const found = Array.from(
      document.querySelectorAll("button, input, select, textarea, a[href], canvas"),
      (control) => {
        const name = control.id || control.textContent.trim() || control.tagName.toLowerCase();
        if (control.closest("[hidden]") || control.getClientRects().length === 0)
          return name + " absent";
        control.scrollIntoView({ block: "nearest", inline: "nearest" });
        const box = control.getBoundingClientRect();
        // Brought into view, a box may still stand out by a fraction of a pixel.
        const inside = box.left > -1 && box.top > -1 && box.right < window.innerWidth + 1 &&
          box.bottom < window.innerHeight + 1;
        const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        return name + (inside && hit !== null && (hit === control || control.contains(hit))
          ? " reachable" : " unreachable");
      });
    for (const [element, left, top] of scrolled) element.scrollTo(left, top);
    return found.join("\\n");
  })()`);
  fs.writeFileSync(path.join(outDir, `visit-${index}.controls`), controls + "\n");
}

// Runs one session: its visits in a browser context of its own, at 1100 by 950 to start with.
async function runSession(page, [sessionPage, sessionDir, ...visits]) {
  pagePath = sessionPage;
  outDir = sessionDir;
  await page.openSession();
  await page.setWindow(1100, 950);
  for (let i = 0; i < visits.length; i++) await visit(page, i + 1, visits[i]);
  await page.closeSession();
}

// A session that has not ended in time ends the driver and the browser at once.
function sessionTimer(visitCount) {
  return setTimeout(() => {
    console.error("the browser did not finish in time\n" + browserErrors);
    if (browser && browser.pid) killGroup();
    fs.rmSync(profile, { recursive: true, force: true });
    process.exit(2);
  }, TIMEOUT_MS * (visitCount + 1));
}

// The sessions on standard input, one line each, answered one line each; the first that fails
// ends the run, so that the next starts with a browser of its own.
async function serve(page) {
  const lines = require("readline").createInterface({ input: process.stdin });
  for await (const line of lines) {
    if (line.trim() === "") continue;
    const errorsBefore = browserErrors.length;
    let status = 0;
    const args = JSON.parse(line);
    const timer = sessionTimer(args.length - 2);
    await runSession(page, args).catch((error) => {
      status = 1;
      console.error(String(error.stack || error) + "\n" + browserErrors.slice(errorsBefore));
    });
    clearTimeout(timer);
    process.stdout.write(JSON.stringify({ status }) + "\n");
    if (status !== 0) return status;
  }
  return 0;
}

async function main(page) {
  const timer = sessionTimer(serving ? 0 : session.length - 2);
  await page.start();
  clearTimeout(timer);
  if (serving) return serve(page);
  const sessionTimeout = sessionTimer(session.length - 2);
  await runSession(page, session);
  clearTimeout(sessionTimeout);
  return 0;
}

const page = kind === "firefox" ? new Firefox() : new Chromium();
main(page).then((status) => finish(status), (error) => {
  console.error(String(error.stack || error) + "\n" + browserErrors);
  finish(1);
});

function killGroup() {
  try {
    process.kill(-browser.pid, "SIGKILL");
  } catch (error) {
    // already gone
  }
}

// Whether a process of the browser's group still runs. A helper whose parent has ended is a
// zombie until the system's first process reaps it, which may take seconds; a zombie writes
// nothing, so it does not hold the profile. Where there is no /proc, any member counts.
function groupAlive() {
  let entries;
  try {
    entries = fs.readdirSync("/proc");
  } catch (error) {
    try {
      process.kill(-browser.pid, 0);
      return true;
    } catch (error) {
      return error.code !== "ESRCH";
    }
  }
  for (const entry of entries) {
    if (!/^[0-9]+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, "latin1");
    } catch (error) {
      continue; // ended meanwhile
    }
    // pid (comm) state ppid pgrp ...: the name may hold spaces and parentheses.
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (Number(fields[2]) === browser.pid && fields[0] !== "Z") return true;
  }
  return false;
}

async function finish(status) {
  if (browser && browser.exitCode === null && browser.signalCode === null) {
    const ended = new Promise((resolve) => browser.on("exit", resolve));
    await page.close().catch(() => browser.kill("SIGKILL"));
    await ended;
  }
  if (browser && browser.pid) {
    const started = Date.now();
    while (groupAlive() && Date.now() - started < 10000) await sleep(20);
    if (groupAlive()) killGroup();
    while (groupAlive() && Date.now() - started < 15000) await sleep(20);
  }
  fs.rmSync(profile, { recursive: true, force: true });
  process.exit(status);
}

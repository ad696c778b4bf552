// The page's half of the browser front-end: it draws the screen the program hands over, keeps the
// keys typed until the program reads them, offers the printouts and screenshots as downloads,
// lists the samples, adds the user's data files to the program's folder (saying of each one it
// refuses or that replaces another, and why, and what checking it finds) and keeps kalvo.sys in
// the browser's IndexedDB, so that the set-up is asked only once. It offers a link that carries
// the charted data file and charts the file of such a link, and on a touch screen without a
// keyboard it shows the keys on the page.
"use strict";

var Module = (function () {
  const FOLDER = "/kalvo";
  const SETUP_FILE = "kalvo.sys";
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d");
  const image = context.createImageData(canvas.width, canvas.height);
  const keys = [];
  const fromUnicode = new Map();
  const printoutsSeen = new Set();
  let shotNumber = 0;
  // The program's shot of its last screen, for the shots asked for once it has ended.
  let finalShot = null;
  let savedSetup = null;
  // The kalvo.sys read back from IndexedDB into the program's folder at the start, or null.
  let storedSetup = null;
  // What the program tells the page at its start (see program() below); files the user adds
  // before then wait for it.
  const told = {};
  const programTold = new Promise((resolve) => { told.resolve = resolve; });

  // In the keys typed: a shot asked for, which the program's next key is then told of as -2.
  const SHOT = "shot";

  // Downloads start one at a time, a moment apart: Chromium drops those a page starts faster
  // than about ten a second, and a key script's shots come all at once.
  const DOWNLOAD_SPACING_MS = 150;
  const downloads = [];

  function startDownloads() {
    const { name, blob } = downloads[0];
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    setTimeout(() => {
      downloads.shift();
      if (downloads.length > 0) startDownloads();
    }, DOWNLOAD_SPACING_MS);
  }

  function download(name, blob) {
    page.offered++;
    downloads.push({ name, blob });
    if (downloads.length === 1) startDownloads();
  }

  // A shot's file name must reach the disk as it is: browsers put "_" for the characters a file
  // name cannot hold on some system (and Firefox for "%"), take a leading "." away, and shorten
  // or drop a name that leaves no room for their ".crdownload" or ".part" while it is saved.
  const SHOT_NAME_MAX_BYTES = 240;
  const unsafeInFileName = /[\x00-\x1f\x7f\\/:*?"<>|%]/;

  // Why NAME.png cannot be a download's name, or "" when it can.
  function shotNameProblem(name) {
    const bytes = new TextEncoder().encode(name).length;
    if (bytes > SHOT_NAME_MAX_BYTES)
      return "the name is " + bytes + " bytes long, more than the " + SHOT_NAME_MAX_BYTES +
        " a download's name may have";
    const unsafe = unsafeInFileName.exec(name);
    if (unsafe) {
      const code = unsafe[0].charCodeAt(0);
      const shown = code < 0x20 || code === 0x7f ? "U+" + code.toString(16).toUpperCase()
        .padStart(4, "0") : unsafe[0];
      return "a download's name cannot hold " + shown;
    }
    if (name.startsWith(".")) return "a download's name may not begin with \".\"";
    return "";
  }

  // A text of the user's shown on the page: whole when short, else its start and its length.
  function quoted(text) {
    const chars = Array.from(text);
    return chars.length <= 60 ? text : chars.slice(0, 40).join("") + "... (" + chars.length +
      " characters)";
  }

  // A shot's PNG, as the program wrote it, offered as NAME.png.
  function saveScreenshot(name, png) {
    download(name + ".png", new Blob([png], { type: "image/png" }));
  }

  // The shot the program hands over: a key script's is saved as NAME.png, or a line on the page
  // says why not; the page's own (name "") gets the next counting name; the final one is kept.
  function programShot(name, png, final) {
    if (final) {
      finalShot = png;
      return;
    }
    if (name === "") {
      saveScreenshot("kalvo-shot-" + String(++shotNumber).padStart(3, "0"), png);
      return;
    }
    const problem = shotNameProblem(name);
    if (problem === "") saveScreenshot(name, png);
    else showMessage("kalvo: shot " + quoted(name) + " not saved: " + problem);
  }

  // F12 and the shot button: the program writes the screen at its next wait for a key, in turn
  // with the keys typed before; once it has ended, its last screen is saved.
  function askForShot() {
    if (document.body.dataset.kalvo === "ended") {
      if (finalShot !== null) programShot("", finalShot, false);
    } else {
      keys.push(SHOT);
    }
  }

  // The key a keydown gives the PC, or -1 for a key the PC has no use for (left to the browser).
  // A character typed with AltGr (Ctrl+Alt on some systems) is still a character.
  function pcKey(event) {
    if (event.isComposing) return -1;
    const altGraph = event.getModifierState && event.getModifierState("AltGraph");
    if (!altGraph && (event.ctrlKey || event.altKey || event.metaKey)) return -1;
    // The named keys come from the program's key table (PC_NAMED_KEYS, put before this script).
    const named = PC_NAMED_KEYS.get(event.key);
    if (named !== undefined) return named;
    const chars = Array.from(event.key);
    if (chars.length !== 1) return -1;
    const byte = fromUnicode.get(chars[0].codePointAt(0));
    return byte === undefined ? -1 : byte;
  }

  function forPage(event) {
    const target = event.target;
    return !(target && (target.tagName === "INPUT" || target.tagName === "BUTTON"));
  }

  // Once the program has ended the keys are the browser's again, but for F12.
  function onKeyDown(event) {
    if (!forPage(event)) return;
    if (event.key === "F12") {
      event.preventDefault();
      askForShot();
      return;
    }
    const key = document.body.dataset.kalvo === "ended" ? -1 : pcKey(event);
    if (key < 0) return;
    event.preventDefault();
    keys.push(key);
  }

  // Some browsers act on the release of a key (F10 opens a menu bar): the PC's keys are kept
  // from them there too.
  function onKeyUp(event) {
    if (!forPage(event)) return;
    if (event.key === "F12" || (document.body.dataset.kalvo !== "ended" && pcKey(event) >= 0))
      event.preventDefault();
  }

  // The name DOS would show for a file the user adds: upper case, eight and three characters.
  function dosName(name) {
    const clean = (text) => text.toUpperCase().replace(/[^A-Z0-9_$~!#%&@^'(){}-]/g, "");
    const dot = name.lastIndexOf(".");
    const base = clean(dot > 0 ? name.slice(0, dot) : name).slice(0, 8);
    const extension = dot > 0 ? clean(name.slice(dot + 1)).slice(0, 3) : "";
    if (base === "") return "";
    return extension === "" ? base : base + "." + extension;
  }

  // "1.5 GiB", "16 MiB", "300 bytes".
  function sizeText(bytes) {
    const units = [["GiB", 2 ** 30], ["MiB", 2 ** 20], ["KiB", 2 ** 10]];
    for (const [unit, size] of units)
      if (bytes >= size) return Number((bytes / size).toFixed(1)) + " " + unit;
    return bytes + " bytes";
  }

  // The list's line for a file the user added, refused or that replaced another; returns it.
  function listAdded(text, kind) {
    const item = document.createElement("li");
    const file = document.createElement("span");
    file.className = "file";
    file.textContent = text;
    item.className = kind;
    item.appendChild(file);
    document.getElementById("added").appendChild(item);
    return item;
  }

  // A line of text in the colour of its kind, put at the end of a block.
  function appendLine(block, text, kind) {
    const line = document.createElement("span");
    line.className = kind;
    line.textContent = text + "\n";
    block.appendChild(line);
  }

  // The kind of a line of the checker's: "NAME:LINE:COLUMN: error: ..." or "...: warning: ...",
  // else its summary of what the program would chart.
  function findingKind(line) {
    const found = /^[^:]*:\d+:\d+: (error|warning): /.exec(line);
    return found ? found[1] : "information";
  }

  // Under a file's line in the list, what the checker finds in the file of that DOS name now in
  // the program's folder, as kalvo --check NAME prints it: the program (asleep in a key wait, or
  // not yet past its start) checks it at once. Once it has ended there is no program to ask.
  function showCheck(item, name) {
    const findings = document.createElement("pre");
    findings.className = "findings";
    if (document.body.dataset.kalvo === "ended") {
      appendLine(findings, "not checked: the program has ended", "information");
    } else {
      const size = Module.lengthBytesUTF8(name) + 1;
      const at = Module._malloc(size);
      Module.stringToUTF8(name, at, size);
      const lines = Module.UTF8ToString(Module._webCheckDataFile(at));
      Module._free(at);
      for (const line of lines.split("\n"))
        if (line !== "") appendLine(findings, line, findingKind(line));
    }
    item.appendChild(findings);
  }

  // The entries of the program's folder that DOS would open for name (which it looks up without
  // regard to case).
  function sameDosName(name) {
    return Module.FS.readdir(FOLDER).filter((entry) => entry.toUpperCase() === name);
  }

  // Why a file the user adds is not put in the program's folder, or "". Its size is known
  // without reading it, so a file too large is never read into the page.
  function refusal(file, name) {
    if (name === "") return "it has no DOS name";
    if (name === SETUP_FILE.toUpperCase())
      return "its DOS name " + name + " is the program's own set-up file";
    if (file.size > told.dataFileMaxBytes)
      return sizeText(file.size) + " is more than the " + sizeText(told.dataFileMaxBytes) +
        " a data file may hold";
    return "";
  }

  async function addFile(file) {
    await programTold;
    const name = dosName(file.name);
    const given = quoted(file.name);
    const why = refusal(file, name);
    if (why !== "") {
      listAdded(given + ": not added, " + why, "refused");
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      listAdded(given + ": not added, it could not be read (" + e.message + ")", "refused");
      return;
    }
    const shown = name + (name === file.name ? "" : " (from " + given + ")");
    let replaced;
    try {
      replaced = sameDosName(name);
      for (const entry of replaced) Module.FS.unlink(FOLDER + "/" + entry);
      Module.FS.writeFile(FOLDER + "/" + name, bytes);
    } catch (e) {
      listAdded(shown + ": not added, it could not be written (" + e + ")", "refused");
      return;
    }
    const item = replaced.length === 0 ? listAdded(shown, "added")
      : listAdded(shown + ": replaces the " + replaced.join(" and ") + " there before", "replaced");
    showCheck(item, name);
  }

  // The files are added one after another in the order given, so that of two with one DOS name
  // the later is the one kept, and the list says so.
  let adding = Promise.resolve();
  function addFiles(files) {
    for (const file of Array.from(files)) adding = adding.then(() => addFile(file));
  }

  function scanPrintouts() {
    let names;
    try {
      names = Module.FS.readdir(FOLDER).filter((n) => /^kalvo-print-\d+\.(png|pdf)$/.test(n));
    } catch (e) {
      return;
    }
    const list = document.getElementById("printouts");
    for (const name of names.sort()) {
      if (printoutsSeen.has(name)) continue;
      printoutsSeen.add(name);
      const bytes = Module.FS.readFile(FOLDER + "/" + name);
      const type = name.endsWith(".png") ? "image/png" : "application/pdf";
      const blob = new Blob([bytes], { type: type });
      const none = list.querySelector(".none");
      if (none) none.remove();
      const item = document.createElement("li");
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.textContent = name;
      item.appendChild(link);
      list.appendChild(item);
      download(name, blob);
    }
  }

  // The bytes the program sent each printer port, kalvo-lptN.prn, which grow with every page:
  // listed with the pages once there are some, the link always to the bytes written so far, and
  // offered as a download once, at the end (final), when the file is complete.
  const printStreams = new Map();

  function scanPrintStreams(final) {
    let names;
    try {
      names = Module.FS.readdir(FOLDER).filter((n) => /^kalvo-lpt\d\.prn$/.test(n));
    } catch (e) {
      return;
    }
    const list = document.getElementById("printouts");
    for (const name of names.sort()) {
      const path = FOLDER + "/" + name;
      let stream = printStreams.get(name);
      const size = Module.FS.stat(path).size;
      if (size === 0) continue;
      if (stream === undefined) {
        const none = list.querySelector(".none");
        if (none) none.remove();
        const item = document.createElement("li");
        const link = document.createElement("a");
        link.download = name;
        link.textContent = name;
        item.appendChild(link);
        list.appendChild(item);
        stream = { link, size: -1, blob: null };
        printStreams.set(name, stream);
      }
      if (size !== stream.size) {
        if (stream.blob !== null) URL.revokeObjectURL(stream.link.href);
        stream.blob = new Blob([Module.FS.readFile(path)], { type: "application/octet-stream" });
        stream.link.href = URL.createObjectURL(stream.blob);
        stream.size = size;
      }
      if (final) download(name, stream.blob);
    }
  }

  // kalvo.sys in IndexedDB, under its own name; every failure leaves the page without it.
  function openStore() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open("kalvo", 1);
      request.onupgradeneeded = () => request.result.createObjectStore("files");
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  function storeRequest(mode, act) {
    return openStore().then((db) => new Promise((resolve, reject) => {
      const transaction = db.transaction("files", mode);
      const request = act(transaction.objectStore("files"));
      transaction.oncomplete = () => { db.close(); resolve(request.result); };
      transaction.onerror = () => { db.close(); reject(transaction.error); };
    }));
  }

  function sameBytes(a, b) {
    if (a === null || b === null || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  function keepSetup() {
    const path = FOLDER + "/" + SETUP_FILE;
    let bytes;
    try {
      bytes = Module.FS.readFile(path);
    } catch (e) {
      return;
    }
    if (sameBytes(bytes, savedSetup)) return;
    savedSetup = bytes;
    const copy = new Uint8Array(bytes);
    page.saving = storeRequest("readwrite", (store) => store.put(copy, SETUP_FILE))
      .catch((e) => console.warn("kalvo.sys is not kept: " + e));
  }

  function loadSetup() {
    Module.addRunDependency("kalvo.sys");
    storeRequest("readonly", (store) => store.get(SETUP_FILE))
      .then((bytes) => {
        if (bytes instanceof Uint8Array) {
          Module.FS.writeFile(FOLDER + "/" + SETUP_FILE, bytes);
          savedSetup = bytes;
          storedSetup = bytes;
        }
      })
      .catch((e) => console.warn("kalvo.sys is not read back: " + e))
      .finally(() => Module.removeRunDependency("kalvo.sys"));
  }

  // The page's line on a kept kalvo.sys the program could not read.
  function sayOfSetup(text) {
    document.getElementById("setup-text").textContent = text;
  }

  // Deletes the kept kalvo.sys, so that the next start asks the set-up again.
  function forgetSetup() {
    const button = document.getElementById("forget");
    button.disabled = true;
    page.saving = storeRequest("readwrite", (store) => store.delete(SETUP_FILE))
      .then(() => {
        savedSetup = null;
        sayOfSetup("The kept set-up is forgotten: reload the page to answer the set-up " +
          "questions again.");
        button.hidden = true;
      })
      .catch((e) => {
        sayOfSetup("The kept set-up could not be forgotten: " + e + ".");
        button.disabled = false;
      });
  }

  // A kalvo.sys kept in the browser that the program could not read would end every start the
  // same way: the page says so and offers to forget it.
  function offerToForgetSetup() {
    sayOfSetup("The program could not read the set-up this browser keeps (" + SETUP_FILE + ", " +
      sizeText(storedSetup.length) + ").");
    document.getElementById("setup-trouble").hidden = false;
  }

  // A line of the page's messages, in the colour of its kind: "error" (the page's own lines are
  // all of trouble) or "information".
  function showMessage(text, kind = "error") {
    appendLine(document.getElementById("messages"), text, kind);
  }

  // The program's standard error is for trouble, but for the lines at its end that say which
  // files it wrote.
  const WRITTEN_LINE = /^kalvo: (printer output|screenshot) written to /;
  function programSaid(text) {
    showMessage(text, WRITTEN_LINE.test(text) ? "information" : "error");
  }

  // The samples the program's folder holds at its start (the build puts them there), each with
  // what to type at the program's "File Name:" and "File Extension:" (DOS finds any case).
  function listSamples() {
    const list = document.getElementById("samples");
    for (const name of Module.FS.readdir(FOLDER).sort()) {
      if (name === SETUP_FILE || !Module.FS.isFile(Module.FS.stat(FOLDER + "/" + name).mode))
        continue;
      const dot = name.lastIndexOf(".");
      const item = document.createElement("li");
      const typed = (text) => {
        const key = document.createElement("kbd");
        key.textContent = text.toLowerCase();
        return key;
      };
      item.append(name + ": type ", typed(dot > 0 ? name.slice(0, dot) : name));
      if (dot > 0) item.append(", then ", typed(name.slice(dot + 1)));
      else item.append(" and no extension");
      list.appendChild(item);
    }
  }

  let shownImage = image;
  const page = {
    // What the tests and a curious user can read: how many downloads the page has offered, and
    // the promise of the last store of kalvo.sys.
    offered: 0,
    saving: Promise.resolve(),
    // Rows of a width x height picture of the screen as RGBA, from row firstRow on; the canvas
    // is made that size first.
    draw(rgba, width, height, firstRow) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        shownImage = context.createImageData(width, height);
      }
      const rowBytes = width * 4;
      shownImage.data.set(rgba, firstRow * rowBytes);
      context.putImageData(shownImage, 0, 0, 0, firstRow, width, rgba.length / rowBytes);
    },
    // The size the canvas's pixels should have, as width * 65536 + height: the screen's 640x350,
    // which the browser enlarges pixel by pixel, unless the page shows the canvas on fewer of the
    // device's pixels than that. Then it is the size shown, which the program scales the screen
    // to itself: the browser, shrinking it, would drop whole columns and rows, and thin lines
    // and letter strokes with them.
    canvasSize() {
      const box = canvas.getBoundingClientRect();
      const ratio = window.devicePixelRatio || 1;
      const width = Math.min(Math.round(box.width * ratio), 4096);
      const height = Math.min(Math.round(box.height * ratio), 4096);
      if (width <= 0 || height <= 0 || (width >= 640 && height >= 350)) return 640 * 65536 + 350;
      return width * 65536 + height;
    },
    // The keys typed and not yet read by the program.
    pendingKeys() {
      return keys.length;
    },
    nextKey() {
      if (keys.length === 0) return -1;
      const key = keys.shift();
      return key === SHOT ? -2 : key;
    },
    setState(state) {
      if (document.body.dataset.kalvo !== "ended") document.body.dataset.kalvo = state;
    },
    shot: programShot,
    atWait() {
      scanPrintouts();
      scanPrintStreams(false);
      keepSetup();
    },
    setCodePage(unicodeOfByte) {
      for (let byte = 255; byte >= 1; byte--) fromUnicode.set(unicodeOfByte[byte], byte);
      for (let byte = 0x20; byte < 0x7f; byte++) fromUnicode.set(byte, byte);
    },
    program(setupFailureStatus, dataFileMaxBytes) {
      listSamples();
      told.setupFailureStatus = setupFailureStatus;
      told.dataFileMaxBytes = dataFileMaxBytes;
      told.resolve();
    },
    // The key script of the address, or "" when there is none or it is not URL-encoded text
    // (then the page says so and the program starts without it).
    keyScript() {
      const hash = window.location.hash;
      if (hash.startsWith("#data=")) return linkScript(hash);
      if (!hash.startsWith("#keys=")) return "";
      return addressKeys(hash.slice(6));
    },
    // The run's title, "KALVO - NAME" once a data file is read: the link to share names it.
    titled(title) {
      const named = /^KALVO - (.+)$/.exec(title);
      if (named) linkDataFile(named[1]);
    },
  };

  // The key script of #keys=, URL-encoded, or "" when it is not URL-encoded text (then the page
  // says so and the program starts without it).
  function addressKeys(encoded) {
    try {
      return decodeURIComponent(encoded);
    } catch (e) {
      const at = badEscapeAt(encoded);
      showMessage("kalvo: the key script in the address is not URL-encoded text: " +
        encoded.slice(at, at + 12) + " at character " + (at + 1) + " of #keys=" +
        quoted(encoded) + "; the program starts without it");
      return "";
    }
  }

  // Where the percent-encoding of text first goes wrong: the index of the "%" that starts an
  // escape without two hex digits, or a character's escapes (one to four) that are no UTF-8.
  function badEscapeAt(text) {
    for (let at = text.indexOf("%"); at >= 0;) {
      let length = 0;
      for (let escapes = 1; escapes <= 4 && length === 0; escapes++) {
        try {
          decodeURIComponent(text.slice(at, at + 3 * escapes));
          length = 3 * escapes;
        } catch (e) {
          // not yet a whole character
        }
      }
      if (length === 0) return at;
      at = text.indexOf("%", at + length);
    }
    return 0;
  }

  // ---- A chart shared by a link ----
  // The page's address with a data file in it: "#data=NAME.EXT:" and the file's bytes in base64url
  // without padding, perhaps followed by "#keys=" and a key script. Opened, the file is put in the
  // program's folder and charted. Such an address is anyone's to write, so all of it is looked at
  // before any of it is used: the bytes at most LINK_MAX_BYTES, and only ever that data file; the
  // name one the file-name dialog takes, eight characters and an extension of three at most,
  // never a path nor the set-up file's.
  const LINK_MAX_BYTES = 8192;
  // The base64url characters of that many bytes, without padding.
  const LINK_MAX_CHARS = Math.ceil((LINK_MAX_BYTES * 4) / 3);
  const LINK_NAME_CHAR = "[A-Z0-9_$~!&@^'(){}-]";
  const linkName = new RegExp("^" + LINK_NAME_CHAR + "{1,8}(\\." + LINK_NAME_CHAR + "{1,3})?$");
  const BASE64URL = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const base64urlValue = new Map(Array.from(BASE64URL, (c, value) => [c, value]));

  // Why name cannot be a linked data file's name, or "".
  function linkNameProblem(name) {
    if (!linkName.test(name))
      return "a data file's name is 1 to 8 of the characters A-Z 0-9 _ $ ~ ! & @ ^ ' ( ) { } -, " +
        "then perhaps a dot and 1 to 3 of them";
    if (name === SETUP_FILE.toUpperCase()) return "it is the program's own set-up file";
    return "";
  }

  function toBase64url(bytes) {
    let binary = "";
    for (const byte of bytes) binary += String.fromCharCode(byte);
    return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }

  // The bytes of base64url text without padding, or a string that says why it is none.
  function fromBase64url(text) {
    if (text.length % 4 === 1)
      return "its " + text.length + " characters of base64url are cut short (no number of " +
        "bytes gives 4n + 1 of them)";
    const bytes = new Uint8Array(Math.floor((text.length * 3) / 4));
    let bits = 0, count = 0, out = 0;
    for (let at = 0; at < text.length; at++) {
      const value = base64urlValue.get(text[at]);
      if (value === undefined)
        return quoted(text.slice(at, at + 1)) + " at character " + (at + 1) +
          " of its bytes is no base64url (A-Z a-z 0-9 - _, no padding)";
      bits = (bits << 6) | value;
      count += 6;
      if (count >= 8) {
        count -= 8;
        bytes[out++] = (bits >> count) & 0xff;
      }
    }
    return bytes;
  }

  // The file an address of a shared link carries, as { name, bytes, keys }, or a string that says
  // why it cannot be used. Each bound is looked at before what it bounds is read.
  function linkedFile(hash) {
    const end = hash.indexOf("#", 1);
    const data = end < 0 ? hash.slice(6) : hash.slice(6, end);
    const rest = end < 0 ? "" : hash.slice(end);
    const colon = data.indexOf(":");
    if (colon < 0) return "there is no \":\" after its name";
    // A name's characters may reach the page percent-encoded (a browser's, a mail program's).
    let name = data.slice(0, colon);
    try {
      name = decodeURIComponent(name).toUpperCase();
    } catch (e) {
      // not a name: refused as it is
    }
    const nameProblem = linkNameProblem(name);
    if (nameProblem !== "") return "the name " + quoted(data.slice(0, colon)) + ": " + nameProblem;
    const encoded = data.slice(colon + 1);
    if (encoded.length > LINK_MAX_CHARS)
      return "its " + encoded.length + " characters of base64url are more than the " +
        LINK_MAX_CHARS + " of the " + sizeText(LINK_MAX_BYTES) + " a link may carry";
    const bytes = fromBase64url(encoded);
    if (typeof bytes === "string") return bytes;
    if (rest !== "" && !rest.startsWith("#keys="))
      return "after its bytes comes " + quoted(rest) + ", not #keys=";
    return { name, bytes, keys: rest.slice(6) };
  }

  // The keys that chart a file just put in the program's folder: the set-up answered where the
  // browser keeps none (the EGA system and LPT1, each the first choice), Retrieve a File and
  // Retrieve a Data File, then the name and the extension (a full field ends by itself).
  function retrieveKeys(name) {
    const [base, extension = ""] = name.split(".");
    const enterUnlessFull = (field, size) => field + (field.length < size ? "<Enter>" : "");
    return (storedSetup === null ? "<Enter><Enter>" : "") + "<Enter><Enter>" +
      enterUnlessFull(base, 8) + enterUnlessFull(extension, 3);
  }

  // The key script of an address with #data=: the keys that chart its file, then those of its
  // #keys=. One that cannot be used is said in one line, and the program starts without it.
  function linkScript(hash) {
    const file = linkedFile(hash);
    if (typeof file === "string") {
      showMessage("kalvo: the data file in the address cannot be used: " + file +
        "; the program starts without it");
      return "";
    }
    try {
      for (const entry of sameDosName(file.name)) Module.FS.unlink(FOLDER + "/" + entry);
      Module.FS.writeFile(FOLDER + "/" + file.name, file.bytes);
    } catch (e) {
      showMessage("kalvo: the data file " + file.name + " of the address could not be written (" +
        e + "); the program starts without it");
      return "";
    }
    listAdded(file.name + " (from the link)", "added");
    return retrieveKeys(file.name) + (file.keys === "" ? "" : addressKeys(file.keys));
  }

  // The link to the data file the program read last, shown and offered to copy; a file the link
  // cannot carry is said instead. The bytes are read when the program names the file, as it
  // reads it then.
  function linkDataFile(name) {
    const field = document.getElementById("link");
    const note = document.getElementById("link-note");
    const button = document.getElementById("copy-link");
    field.value = "";
    button.disabled = true;
    let problem = linkNameProblem(name);
    let bytes = null;
    if (problem === "") {
      try {
        const entry = sameDosName(name).sort()[0];
        const path = FOLDER + "/" + entry;
        const size = Module.FS.stat(path).size;
        if (size > LINK_MAX_BYTES)
          problem = sizeText(size) + " is more than the " + sizeText(LINK_MAX_BYTES) +
            " a link may carry";
        else bytes = Module.FS.readFile(path);
      } catch (e) {
        problem = "it could not be read (" + e + ")";
      }
    }
    if (bytes === null) {
      note.textContent = "No link to " + name + ": " + problem + ".";
      return;
    }
    field.value = window.location.href.split("#")[0] + "#data=" + name + ":" + toBase64url(bytes);
    note.textContent = "The link to " + name + ":";
    button.disabled = false;
  }

  // The link onto the clipboard, and selected in its field for the user to copy where the
  // browser does not let the page.
  function copyLink() {
    const field = document.getElementById("link");
    const note = document.getElementById("link-note");
    const copied = () => {
      note.textContent = "The link is copied:";
      canvas.focus();
    };
    field.focus();
    field.select();
    let done = false;
    try {
      done = document.execCommand("copy");
    } catch (e) {
      // left to the clipboard's own call
    }
    if (done) copied();
    else if (navigator.clipboard)
      navigator.clipboard.writeText(field.value).then(copied,
        () => { note.textContent = "Select the link and copy it:"; });
    else note.textContent = "Select the link and copy it:";
  }

  // ---- On-screen keys for a touch screen without a keyboard ----
  // A row under the screen with the keys the program's screens use and a field that types what is
  // written into it, shown where the device reports touch and no fine pointer (a phone, a tablet).
  // Each key is queued as the keyboard's key of that name is.
  // By the keyboard's key names, with their labels; in groups that stay together on a line.
  const TOUCH_KEYS = [
    [["Enter", "Enter"], ["Escape", "Esc"], ["Tab", "Tab"], ["Backspace", "\u232b"]],
    [["ArrowLeft", "\u2190"], ["ArrowUp", "\u2191"], ["ArrowDown", "\u2193"],
      ["ArrowRight", "\u2192"]],
    [["1", "1"], ["2", "2"], ["3", "3"], ["4", "4"], ["5", "5"], ["s", "S"]],
    [["6", "6"], ["7", "7"], ["8", "8"], ["9", "9"], ["0", "0"]],
  ];

  function touchKey(name) {
    if (document.body.dataset.kalvo === "ended") return;
    const key = pcKey({ key: name });
    if (key >= 0) keys.push(key);
  }

  // What is written into the field, typed key by key (a phone's keyboard may write a whole word
  // at once), and the field emptied again.
  function typeWritten(field) {
    for (const char of Array.from(field.value)) touchKey(char);
    field.value = "";
  }

  function makeTouchKeys() {
    const row = document.getElementById("touch-keys");
    const field = document.getElementById("touch-text");
    for (const group of TOUCH_KEYS) {
      const span = document.createElement("span");
      for (const [name, label] of group) {
        const button = document.createElement("button");
        button.type = "button";
        button.id = "key-" + name;
        button.textContent = label;
        // The arrows and Backspace, drawn as signs, are read out by their names.
        if (/^\W$/.test(label)) button.setAttribute("aria-label", name);
        // The focus, and with it a phone's keyboard on the field, stays where it is.
        button.addEventListener("mousedown", (event) => event.preventDefault());
        button.addEventListener("click", () => touchKey(name));
        span.appendChild(button);
      }
      row.insertBefore(span, field);
    }
    field.addEventListener("input", (event) => {
      if (!event.isComposing) typeWritten(field);
    });
    field.addEventListener("compositionend", () => typeWritten(field));
    // A phone's keyboard gives Enter and Backspace (on an empty field) as keys.
    field.addEventListener("keydown", (event) => {
      if (event.isComposing || !PC_NAMED_KEYS.has(event.key)) return;
      event.preventDefault();
      touchKey(event.key);
    });
    const coarse = matchMedia("(pointer: coarse)");
    const fine = matchMedia("(any-pointer: fine)");
    const show = () => {
      row.hidden = !(navigator.maxTouchPoints > 0 && coarse.matches && !fine.matches);
    };
    coarse.addEventListener("change", show);
    fine.addEventListener("change", show);
    show();
  }

  function ended(status) {
    // Shots asked for that the program never came to: its last screen.
    for (const key of keys.splice(0))
      if (key === SHOT && finalShot !== null) programShot("", finalShot, false);
    scanPrintouts();
    scanPrintStreams(true);
    keepSetup();
    if (storedSetup !== null && status === told.setupFailureStatus) offerToForgetSetup();
    document.body.dataset.kalvo = "ended";
    document.body.dataset.kalvoStatus = String(status);
    const line = document.getElementById("ended");
    line.textContent = "The program has ended (status " + status + "). Reload the page to start again.";
    line.hidden = false;
  }

  document.addEventListener("keydown", onKeyDown);
  document.addEventListener("keyup", onKeyUp);
  document.getElementById("files").addEventListener("change", (event) => {
    addFiles(event.target.files);
    event.target.value = "";
    canvas.focus();
  });
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dropping");
    addFiles(event.dataTransfer.files);
    canvas.focus();
  });
  document.getElementById("forget").addEventListener("click", forgetSetup);
  document.getElementById("copy-link").addEventListener("click", copyLink);
  makeTouchKeys();
  document.getElementById("shot").addEventListener("click", () => {
    askForShot();
    canvas.focus();
  });
  canvas.addEventListener("mousedown", () => canvas.focus());
  window.addEventListener("load", () => canvas.focus());
  canvas.focus();

  return {
    kalvoPage: page,
    preRun: [
      () => {
        try {
          Module.FS.mkdir(FOLDER);
        } catch (e) {
          // made by the embedded examples already
        }
        Module.FS.chdir(FOLDER);
        loadSetup();
      },
    ],
    print: (text) => showMessage(text, "information"),
    printErr: programSaid,
    onExit: ended,
    onAbort: (what) => {
      showMessage("kalvo: the program stopped: " + what);
      ended("abort");
    },
  };
})();

/*
 * Holds the live view's whole page as one raw string constant and hands it out unchanged. Its
 * script remembers the last state version it drew and polls "state?since=" with it every 500 ms.
 * show() ignores any answer without both a version and a picture, then redraws the picture,
 * journal, breaches, page buttons and check from the JSON. Clicks on data-step or data-send
 * elements, Escape outside the text field, and the form each POST one step as plain text to
 * "step". The End button POSTs to "end". Once a state says the session ended, no step is sent any
 * more, and a failed poll is then shown as the expected close rather than an error. The check is
 * coloured good only when its text contains "clean".
 */
#include "host/live/live_page.h"

namespace host {

namespace {

// The page's own classes start with "mh-": the picture's style sheet styles the picture's
// classes wherever they are in the document.
constexpr const char* kPage = R"PAGE(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta name="referrer" content="no-referrer">
<link rel="icon" href="data:,">
<title>menuhost live</title>
<style>
html,body{margin:0;background:#04080f;color:#d6e2ee;font:13px/1.4 'Liberation Sans',Arial,sans-serif}
#mh-main{display:flex;align-items:flex-start;gap:12px;padding:0}
#mh-screen svg{display:block}
#mh-screen [data-step]{cursor:pointer}
#mh-screen [data-step]:hover rect{stroke:#cfe6ff}
#mh-side{flex:1;min-width:280px;max-width:520px;padding:8px 8px 8px 0}
#mh-side h1{font-size:15px;margin:0 0 6px}
#mh-side h2{font-size:12px;margin:10px 0 3px;color:#8fa9c2;text-transform:uppercase;letter-spacing:1px}
#mh-side pre{margin:0;max-height:220px;overflow:auto;background:#0a1624;border:1px solid #22384f;padding:4px;white-space:pre-wrap;word-break:break-all;font:11px/1.35 'Liberation Mono',monospace}
#mh-side button{background:#12263b;color:#d6e2ee;border:1px solid #4f7aa3;border-radius:3px;padding:2px 8px;margin:0 4px 4px 0;font:inherit;cursor:pointer}
#mh-side button.mh-on{background:#24486c}
#mh-form{display:flex;gap:4px}
#mh-typed{flex:1;background:#0a1624;color:#e6eef6;border:1px solid #35597c;padding:3px;font:12px 'Liberation Mono',monospace}
.mh-bad{color:#ff8a80}
.mh-good{color:#9be59b}
#mh-status{color:#8fa9c2;min-height:1.4em}
</style></head><body>
<div id="mh-main">
<div id="mh-screen"></div>
<div id="mh-side">
<h1>menuhost <span id="mh-name"></span></h1>
<div id="mh-status">connecting...</div>
<form id="mh-form"><input id="mh-typed" autocomplete="off" spellcheck="false" placeholder="a step, e.g. select 6 2 0"><button>Run</button></form>
<h2>Keys and pages</h2>
<div><button data-send="key 1" title="Escape">Back (key 1)</button><span id="mh-pages"></span></div>
<h2>Last step</h2>
<div id="mh-step"></div>
<pre id="mh-journal"></pre>
<h2>Breaches</h2>
<pre id="mh-breaches"></pre>
<h2>Session</h2>
<div><button id="mh-end">End the session</button></div>
<pre id="mh-check"></pre>
</div></div>
<script>
"use strict";
(function () {
  const $ = (id) => document.getElementById(id);
  let version = -1;
  let ended = false;
  function status(text, bad) {
    $("mh-status").textContent = text;
    $("mh-status").className = bad ? "mh-bad" : "";
  }
  function show(s) {
    if (s.version === undefined || s.svg === undefined) { return; }
    version = s.version;
    ended = s.ended;
    // The picture comes from this server, every text in it escaped there.
    $("mh-screen").innerHTML = s.svg;
    $("mh-name").textContent = s.screen ? "- " + s.screen : "";
    $("mh-step").textContent = s.step ? s.step + "  (" + s.status + ")" : "no step yet";
    $("mh-step").className = s.status === "ok" ? "" : "mh-bad";
    $("mh-journal").textContent = s.journal.join("\n") +
      (s.journalMore > 0 ? "\n... " + s.journalMore + " more line(s)" : "") +
      (s.said ? "\n" + s.said : "");
    $("mh-breaches").textContent = s.breachCount === 0 && s.errors.length === 0 ? "none" :
      s.breaches.concat(s.errors).join("\n");
    $("mh-breaches").className = s.breachCount > 0 || s.errors.length > 0 ? "mh-bad" : "mh-good";
    const pages = $("mh-pages");
    pages.textContent = "";
    for (const p of s.pages) {
      const b = document.createElement("button");
      b.textContent = "page " + p.index + " " + p.caption;
      b.dataset.send = "page " + p.index;
      if (p.shown) { b.className = "mh-on"; }
      pages.appendChild(b);
    }
    $("mh-check").textContent = s.check;
    $("mh-check").className = /clean/.test(s.check) ? "mh-good" : "mh-bad";
    if (ended) { status("the session has ended", false); }
  }
  async function refresh() {
    try {
      const r = await fetch("state?since=" + version, {cache: "no-store"});
      if (!r.ok) { status("menuhost answered " + r.status + ": " + await r.text(), true); return; }
      show(await r.json());
      if (!ended) { status("live", false); }
    } catch (e) {
      status(ended ? "the session has ended; menuhost has closed" :
        "menuhost is not answering (did it end?)", !ended);
    }
  }
  async function post(path, body) {
    try {
      const r = await fetch(path, {method: "POST", headers: {"Content-Type": "text/plain"}, body: body});
      const s = await r.json();
      if (!r.ok) { status(s.message || ("menuhost answered " + r.status), true); return; }
      show(s);
    } catch (e) {
      status("menuhost is not answering (did it end?)", true);
    }
  }
  function send(step) { if (!ended) { post("step", step); } }
  document.addEventListener("click", (e) => {
    const onPicture = e.target.closest("#mh-screen [data-step]");
    const onSide = e.target.closest("[data-send]");
    if (onPicture) { send(onPicture.getAttribute("data-step")); }
    else if (onSide) { send(onSide.dataset.send); }
  });
  document.addEventListener("keydown", (e) => {
    if (e.key === "Escape" && e.target !== $("mh-typed")) { send("key 1"); }
  });
  $("mh-form").addEventListener("submit", (e) => {
    e.preventDefault();
    const step = $("mh-typed").value.trim();
    if (step) { send(step); $("mh-typed").value = ""; }
  });
  $("mh-end").addEventListener("click", () => { if (!ended) { post("end", ""); } });
  refresh();
  setInterval(refresh, 500);
})();
</script>
</body></html>
)PAGE";

} // namespace

// Builds a new string from the constant on each call. The page holds nothing of a session, neither
// the token nor a port, because its script uses only relative addresses. That lets it be served as
// is under whatever path the token gives.
std::string LivePage() {
    // The raw literal ends at the first ")PAGE" sequence, so the embedded style and script must
    // never contain that sequence.
    return kPage;
}

} // namespace host

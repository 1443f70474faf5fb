// The designer's page: forms for the three calculations, the task sent
// to this server as the command's JSON task, the library's answer and the
// EN 13906-3 verdict shown side by side. The task is always held in mm,
// N and N·mm; another unit system only changes what the fields and the
// figures show.
"use strict";

// ---- units: conversion happens here and nowhere else -------------------

// For each SI unit of the records, its counterpart in inch and pound-force
// and how many SI units one of it is: the rule book's table, as the
// server gives it (/api/fields "units"); filled at start.
const US_UNITS = {};

const Units = {
  system: "si",
  label(unit) {
    if (this.system === "us" && US_UNITS[unit]) return US_UNITS[unit][0];
    return unit;
  },
  // An SI value as the chosen system shows it.
  show(value, unit) {
    if (this.system === "us" && US_UNITS[unit]) return value / US_UNITS[unit][1];
    return value;
  },
  // A value typed in the chosen system, in SI.
  read(value, unit) {
    if (this.system === "us" && US_UNITS[unit]) return value * US_UNITS[unit][1];
    return value;
  },
};

// ---- small helpers ------------------------------------------------------

function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v === false || v === null || v === undefined) continue;
    if (k === "text") e.textContent = v;
    else if (k === "class") e.className = v;
    else if (k.startsWith("on")) e.addEventListener(k.slice(2), v);
    else e.setAttribute(k, v === true ? "" : v);
  }
  for (const c of children) if (c !== null && c !== undefined) e.append(c);
  return e;
}

const SVG_NS = "http://www.w3.org/2000/svg";
function svg(tag, attrs, text) {
  const e = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}

// A figure for reading: five significant digits, no exponent for
// ordinary sizes.
function fmt(v, digits) {
  if (v === null || v === undefined || typeof v !== "number" || !isFinite(v)) return "—";
  const p = Number(v.toPrecision(digits || 5));
  return Math.abs(p) >= 1e7 || (p !== 0 && Math.abs(p) < 1e-4) ? p.toExponential(4) : String(p);
}

// A figure with its unit in the chosen system.
function fig(v, unit, digits) {
  if (typeof v !== "number") return fmt(v);
  const u = Units.label(unit);
  return fmt(Units.show(v, unit), digits) + (u ? " " + u : "");
}

function byId(id) { return document.getElementById(id); }

// ---- the forms ----------------------------------------------------------

// The inputs of each calculation, grouped as a designer thinks of them.
const COMMON_MATERIAL = ["Mat_Spring", "E", "Ro", "UseInpTau", "InpTau", "Klass_Spring", "Typ_Spring"];
const GROUPS = [
  ["Load", ["M1", "M2", "AngleN", "M0", "M3", "T3", "ResursN"]],
  ["Geometry", ["D1", "Dpr1", "N_Spire", "T", "Clearance", "N_SpireX", "N_SpireA", "ScrolBarNs"]],
  ["Material", COMMON_MATERIAL],
  ["Limits", ["rGhd"]],
];
const SHOWN = {
  "design": ["M1", "M2", "AngleN", "ResursN", "D1", "Clearance", "N_SpireX", "ScrolBarNs", "rGhd"],
  "verify": ["M0", "ResursN", "D1", "Dpr1", "N_Spire", "N_SpireA", "N_SpireX", "Clearance", "rGhd"],
  "user wire": ["M1", "M2", "AngleN", "ResursN", "D1", "Dpr1", "N_Spire", "Clearance", "rGhd"],
  "user pitch": ["M1", "M2", "AngleN", "ResursN", "D1", "T", "N_Spire", "Clearance", "rGhd"],
  "user coils": ["M1", "M2", "M3", "T3", "AngleN", "ResursN", "D1", "Dpr1", "Clearance", "rGhd"],
  "size": [],
};
const PRESET_OF = {
  "design": "worked.json", "verify": "verify.json", "user wire": "user-wire.json",
  "user pitch": "user-pitch.json", "user coils": "user-coils.json", "size": "size-hinge.json",
};

// What the page accepts in each field: a number above zero, zero or
// more, a choice, a flag. The library answers any number with a code;
// these ranges catch what cannot be meant before it is sent.
const ZERO_OR_MORE = new Set(["Clearance", "N_SpireX", "N_SpireA", "ResursN", "Tau", "RTau", "G",
  "Mu", "Ghd", "T0", "T1", "typCalc", "LegRadius1", "LegRadius2", "LegAngle"]);
// The engineering keys that take a word, with the words they take.
const WORDS = { Winding: ["left", "right"], Load: ["closing", "opening"] };
const FLAGS = new Set(["UseInpTau", "ShotPeened", "explain", "verify-with-library"]);
// The method is a word; a temperature may lie below zero, not below absolute zero.
const METHODS = ["en13906", "shigley"];
const ABSOLUTE_ZERO = -273.15;

const App = {
  fields: {},        // name -> {name, kind, unit, meaning, choice, standard}
  sizeFields: {},    // the sizing's own inputs, by name
  required: {},      // form key -> [names]
  strength: {},
  presets: [],
  displayUnitsKey: "",  // the key that asks a download in the page's units
  values: {},        // form key -> {name: SI value or text}
  errors: {},        // name -> message of the current form
  result: null,      // the last answer of the server, as it sent it
  picked: 0,         // design: the candidate shown in the drawings
  timer: 0,
  sequence: 0,
  inflight: null,  // the AbortController of the request on its way
  pins: [],        // the springs pinned for comparison, {label, spring, standard}
};

function formKey() {
  const c = document.querySelector("input[name=command]:checked").value;
  return c === "user" ? "user " + byId("mode").value : c;
}
function commandOf(key) { return key.split(" ")[0]; }

function rangeText(f) {
  if (f.kind === "text") return "";
  if (WORDS[f.name]) return WORDS[f.name].join(" or ");
  if (f.name === "Method") return METHODS.join(" or ");
  if (f.name === "Temperature") return "from " + ABSOLUTE_ZERO;
  if (FLAGS.has(f.name)) return "0 or 1";
  if (f.choice) return f.choice[0] + " … " + f.choice[1];
  if (ZERO_OR_MORE.has(f.name)) return "0 or more";
  return "above 0";
}

// The SI value of a field's text, or the reason it is none.
function parseField(f, text) {
  const t = text.trim();
  if (t === "") return { empty: true };
  if (f.kind === "text") return { value: t };
  if (WORDS[f.name]) {
    if (!WORDS[f.name].includes(t)) return { error: "must be " + rangeText(f) };
    return { value: t };
  }
  if (f.name === "Method") {
    if (!METHODS.includes(t)) return { error: "must be " + rangeText(f) };
    return { value: t };
  }
  if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(t)) {
    return { error: "\"" + t + "\" is not a number" + (t.includes(",") ? " (the decimal separator is a point)" : "") };
  }
  const shown = Number(t);
  if (FLAGS.has(f.name)) {
    if (shown !== 0 && shown !== 1) return { error: "must be 0 or 1" };
    return { value: shown };
  }
  if (f.choice || f.kind === "whole") {
    if (!Number.isInteger(shown)) return { error: "must be a whole number" };
    if (f.choice && (shown < f.choice[0] || shown > f.choice[1]))
      return { error: "must be " + f.choice[0] + " to " + f.choice[1] };
    return { value: shown };
  }
  if (f.name === "Temperature") {
    if (shown < ABSOLUTE_ZERO) return { error: "must be " + rangeText(f) };
    return { value: shown };
  }
  if (ZERO_OR_MORE.has(f.name) ? shown < 0 : shown <= 0)
    return { error: "must be " + rangeText(f) };
  return { value: Units.read(shown, f.unit) };
}

// The text a field shows for an SI value: the value itself in SI, so that
// what was typed or loaded comes back unchanged; rounded in other units.
function fieldText(f, v) {
  if (v === undefined || v === null) return "";
  if (typeof v !== "number") return String(v);
  if (Units.system === "si" || !US_UNITS[f.unit]) return String(v);
  return String(Number(Units.show(v, f.unit).toPrecision(6)));
}

// A field in the designer's words: its meaning up to the first
// explanation, as the rule book writes it ("outer diameter of the spring").
function words(f) {
  // A flag's meaning says what 1 means: "1: shot peened".
  const m = (f.meaning || f.name).replace(/^1: /, "");
  const cut = m.search(/;| \(|: /);
  const w = cut > 0 ? m.slice(0, cut) : m;
  return w.charAt(0).toUpperCase() + w.slice(1);
}

// The control of a field: a box for a flag, a list for whole-number
// choices and for texts with a fixed set (several at once for the
// sizing's materials), a line of text otherwise (with suggestions for a
// material name, which may be any text outside spring type 2).
function control(f, id, v) {
  const common = { id, name: f.name, "aria-describedby": "a-" + f.name + " e-" + f.name };
  if (f.kind === "flag" || FLAGS.has(f.name)) {
    const box = el("input", Object.assign({ type: "checkbox" }, common));
    box.checked = v === 1 || v === true || v === "1";
    return box;
  }
  const texts = f.texts || [];
  if (f.choice || (texts.length && f.name !== "Mat_Spring")) {
    const many = f.name === "materials";
    const options = f.choice
      ? Array.from({ length: f.choice[1] - f.choice[0] + 1 }, (_, i) => String(f.choice[0] + i)) : texts;
    const sel = el("select", Object.assign({ multiple: many, size: many ? Math.min(options.length, 5) : false }, common),
      many ? null : el("option", { value: "", text: "— not given —" }),
      ...options.map((o) => el("option", { value: o, text: o })));
    const chosen = v === undefined || v === null ? [] : String(v).split(",");
    for (const o of sel.options) o.selected = chosen.includes(o.value);
    if (!many && !chosen.length) sel.value = "";
    return sel;
  }
  const input = el("input", Object.assign({
    type: "text", inputmode: f.kind === "text" ? "text" : "decimal", autocomplete: "off",
    list: texts.length ? "l-" + f.name : false,
  }, common));
  input.value = fieldText(f, v);
  return input;
}

// What a control holds, as text for parseField.
function controlText(c) {
  if (c.type === "checkbox") return c.checked ? "1" : "";
  if (c.multiple) return Array.from(c.selectedOptions, (o) => o.value).join(",");
  return c.value;
}

function fieldRow(f, required) {
  const id = "f-" + f.name;
  const about = (f.unit ? "[" + Units.label(f.unit) + "] " : "") + f.meaning +
    (rangeText(f) ? "; " + rangeText(f) : "");
  const input = control(f, id, App.values[formKey()][f.name]);
  if (required) input.setAttribute("aria-required", "true");
  input.addEventListener(input.tagName === "SELECT" || input.type === "checkbox" ? "change" : "input",
    () => onField(f, input));
  const list = f.texts && f.texts.length && input.tagName === "INPUT" && input.type === "text"
    ? el("datalist", { id: "l-" + f.name }, ...f.texts.map((t) => el("option", { value: t }))) : null;
  return el("div", { class: "field" },
    el("label", { for: id }, words(f), required ? el("span", { class: "req", title: "required", text: " *" }) : null,
      " ", el("small", { class: "record", text: f.name })),
    input, list,
    el("span", { class: "about", id: "a-" + f.name, text: about }),
    el("span", { class: "error", id: "e-" + f.name, role: "alert" }));
}

function requiredNames(key) {
  if (key === "size") return new Set();
  const own = Number(App.values[key].UseInpTau) === 1;
  return new Set([...(App.required[key] || []), ...(own ? App.strength.own : App.strength.rules)]);
}

// The sizing is the command's own search with inputs of its own, grouped
// as it groups them.
function buildSizeForm() {
  const groups = byId("groups");
  groups.replaceChildren();
  const byGroup = new Map();
  for (const f of Object.values(App.sizeFields)) {
    if (!byGroup.has(f.group)) byGroup.set(f.group, []);
    byGroup.get(f.group).push(fieldRow(f, false));
  }
  for (const [title, rows] of byGroup) groups.append(el("fieldset", {}, el("legend", { text: title }), ...rows));
  byId("modeLine").hidden = true;
  for (const [name, message] of Object.entries(App.errors)) showError(name, message);
}

function currentFields() {
  return formKey() === "size" ? App.sizeFields : App.fields;
}

function buildForm() {
  const key = formKey();
  const sizing = key === "size";
  byId("dlParam").disabled = sizing;
  if (sizing) return buildSizeForm();
  const shown = new Set([...SHOWN[key], ...COMMON_MATERIAL]);
  const required = requiredNames(key);
  const groups = byId("groups");
  groups.replaceChildren();
  for (const [title, names] of GROUPS) {
    const rows = names.filter((n) => shown.has(n) && App.fields[n]).map((n) => fieldRow(App.fields[n], required.has(n)));
    if (rows.length) groups.append(el("fieldset", {}, el("legend", { text: title }), ...rows));
  }
  const standard = Object.values(App.fields).filter((f) => f.standard);
  groups.append(el("fieldset", {},
    el("legend", { text: "Engineering check (EN 13906-3 only; the library does not read these)" }),
    ...standard.map((f) => fieldRow(f, false))));
  const listed = new Set([...shown, ...standard.map((f) => f.name)]);
  const others = Object.values(App.fields).filter((f) => !listed.has(f.name));
  const given = others.some((f) => App.values[key][f.name] !== undefined);
  const details = el("details", { open: given },
    el("summary", { text: "Other fields of the record (carried into it; the calculation does not use them)" }),
    ...others.map((f) => fieldRow(f, required.has(f.name))));
  groups.append(el("fieldset", {}, el("legend", { text: "More" }), details));
  byId("modeLine").hidden = commandOf(key) !== "user";
  for (const [name, message] of Object.entries(App.errors)) showError(name, message);
}

function showError(name, message) {
  const e = byId("e-" + name), input = byId("f-" + name);
  if (e) e.textContent = message || "";
  if (input) input.setAttribute("aria-invalid", message ? "true" : "false");
}

function onField(f, input) {
  const key = formKey();
  const r = parseField(f, controlText(input));
  if (r.error) {
    App.errors[f.name] = r.error;
  } else {
    delete App.errors[f.name];
    if (r.empty) delete App.values[key][f.name]; else App.values[key][f.name] = r.value;
  }
  showError(f.name, r.error);
  if (f.name === "UseInpTau") {
    const focused = document.activeElement && document.activeElement.id;
    buildForm();
    if (focused && byId(focused)) byId(focused).focus();
  }
  schedule();
}

// The task as the command reads it (torsvit <command> --task FILE).
function taskOf(key) {
  if (key === "size") return Object.assign({}, App.values[key]);  // torsvit size --task FILE
  const task = { command: commandOf(key) };
  if (task.command === "user") task.mode = key.split(" ")[1];
  Object.assign(task, App.values[key]);
  return task;
}

// ---- talking to the server ---------------------------------------------

async function post(path, body, signal) {
  const res = await fetch(path, {
    method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body), signal,
  });
  return res;
}

function setStatus(text, bad) {
  const s = byId("status");
  s.textContent = text;
  s.className = bad ? "bad" : "";
}

function schedule() {
  clearTimeout(App.timer);
  App.timer = setTimeout(calculate, 250);
}

async function calculate() {
  const key = formKey();
  const pending = Object.keys(App.errors);
  if (pending.length) {
    setStatus("Not calculated: " + pending.map((n) => n + ": " + App.errors[n]).join("; "), true);
    return;
  }
  const seq = ++App.sequence;
  // The answer to the task before is of no use now: the request is
  // aborted, which closes its connection, and the server stops its search.
  if (App.inflight) App.inflight.abort();
  const inflight = new AbortController();
  App.inflight = inflight;
  setStatus("Calculating…", false);
  let res, body;
  try {
    const task = key === "size" ? taskOf(key) : Object.assign(taskOf(key), { explain: true });
    res = await post("/api/" + commandOf(key), task, inflight.signal);
    body = await res.json();
  } catch (e) {
    if (seq === App.sequence && !inflight.signal.aborted) setStatus("The server did not answer: " + e.message, true);
    return;
  } finally {
    if (App.inflight === inflight) App.inflight = null;
  }
  if (seq !== App.sequence || key !== formKey()) return;  // a later change is on its way
  byId("status").dataset.done = String(seq);
  if (!res.ok) {
    if (body.key && byId("f-" + body.key)) {
      App.errors[body.key] = body.error.replace(/^[^:]*: /, "");
      showError(body.key, App.errors[body.key]);
      // The server's word stands until the field is changed again.
      delete App.errors[body.key];
    }
    setStatus("Not calculated: " + body.error, true);
    return;
  }
  // A refusal the server gave to a field is over once it calculates.
  for (const e of document.querySelectorAll(".field .error")) {
    const name = e.id.slice(2);
    if (!App.errors[name] && e.textContent) showError(name, "");
  }
  App.result = body;
  App.picked = 0;
  setStatus("Calculated: " + body.command + (body.mode ? " (" + body.mode + ")" : "") +
    (body.springs ? ", " + body.springs.length + " spring(s) listed." : ", library code " + body.code + "."), false);
  render();
}

// ---- the answers ---------------------------------------------------------

// The springs a result offers: every kept design candidate, or the one
// spring of a verification or user calculation.
// A spring of the sizing as the drawings read a record: its body coils,
// its working points, and the standard's limit moment at its angle.
function sizedRecord(s) {
  const st = s.standard, p = st.points || {};
  const body = st.body_length_free || 0;
  return {
    Dpr1: s.wire, D1: s.outer_diameter, N_Spire: s.coils, Ho: body, T: s.coils > 0 ? body / s.coils : 0,
    M1: p.M1 ? p.M1.moment : 0, T1: p.M1 ? p.M1.angle : 0, M2: p.M2 ? p.M2.moment : 0, T2: p.M2 ? p.M2.angle : 0,
    M3: st.limit_moment || 0, T3: st.limit_moment && st.rate ? st.limit_moment / st.rate : 0, M0: 0, T0: 0,
  };
}

function springsOf(r) {
  if (!r) return [];
  if (r.springs) return r.springs.map((s) => ({ row: s.rank, spring: sizedRecord(s), standard: s.standard, sized: s }));
  if (r.rows) return r.rows.filter((x) => x.kept);
  return r.spring ? [{ row: 0, spring: r.spring, derived: r.derived, standard: r.standard }] : [];
}

function pickedStandard(r) {
  if (r.rows || r.springs) {
    const kept = springsOf(r);
    return kept.length ? kept[Math.min(App.picked, kept.length - 1)].standard : null;
  }
  return r.standard || null;
}

const SPRING_FIGURES = [
  ["Dpr1", "mm"], ["D1", "mm"], ["N_Spire", "coils"], ["T", "mm"], ["Ho", "mm"],
  ["M1", "N·mm"], ["M2", "N·mm"], ["M3", "N·mm"], ["M0", "N·mm"],
  ["T0", "°"], ["T1", "°"], ["T2", "°"], ["T3", "°"], ["Coef_Z", "N·mm/°"], ["C_Spring", "N·mm/°"],
  ["Ghd", "N/mm²"], ["Lr_Spring", "mm"],
];

function figures(list) {
  const dl = el("dl", { class: "figures" });
  for (const [name, text] of list) dl.append(el("dt", { text: name }), el("dd", { text }));
  return dl;
}

function renderLibrary(r) {
  const body = byId("libraryBody");
  body.replaceChildren();
  if (r.springs) {
    body.append(el("p", { class: "verdict-line", id: "libraryCode", text: "No answer of the library: sizing is the command's own search." }));
    const kept = springsOf(r);
    const lib = kept.length ? kept[Math.min(App.picked, kept.length - 1)].sized.library : null;
    body.append(el("p", { text: lib
      ? "The library's own verification of rank " + kept[Math.min(App.picked, kept.length - 1)].row + ": code " + lib.code + ": " + lib.meaning + (lib.why ? " (" + lib.why + ")" : "")
      : "Give verify-with-library 1 with rGhd and Klass_Spring for the library's own verification of each spring." }));
    body.append(el("p", { class: "basis", text: r.scope + "; " + r.tried + " tried, " + r.admissible + " admissible." }));
    return;
  }
  const ok = r.code === 0;
  body.append(el("p", { class: "verdict-line" + (ok ? "" : " fail"), id: "libraryCode",
    text: "Code " + r.code + ": " + r.meaning }));
  if (r.rows) body.append(el("p", { text: r.candidates + " candidate(s) kept after " + r.trials + " trial(s); see the table below." }));
  for (const w of r.warnings_english || []) body.append(el("p", { class: "fail", text: "Warning: " + w }));
  for (const n of r.library_limit || []) body.append(el("p", { class: "fail", id: "libraryLimit", text: n }));
  if (r.spring) {
    body.append(figures(SPRING_FIGURES.filter(([n]) => r.spring[n] !== 0 || n === "M3")
      .map(([n, u]) => [n, fig(r.spring[n], u)])));
  }
  if (r.library_tests) {
    const t = el("table", {}, el("tr", {}, el("th", { class: "text", text: "library test" }), el("th", { text: "result" })));
    for (const x of r.library_tests)
      t.append(el("tr", { class: x.pass ? "" : "fail" }, el("td", { class: "text", text: x.text }),
        el("td", { class: x.pass ? "pass" : "fail", text: x.pass ? "pass" : "fail" })));
    body.append(t);
  }
}

const STANDARD_FIGURES = [
  ["mean_diameter", "mm"], ["index", ""], ["coils", "coils"], ["active_coils", "coils"],
  ["rate", "N·mm/°"], ["stress_factor", ""], ["allowable", "N/mm²"], ["limit_moment", "N·mm"],
  ["inner_diameter_free", "mm"], ["body_length_free", "mm"], ["wire_length", "mm"], ["mass", "kg"],
  ["fatigue_stroke", "N/mm²"], ["fatigue_permissible_stroke", "N/mm²"], ["fatigue_safety_factor", ""],
  ["modulus", "N/mm²"], ["static_share", ""],
  ["outer_diameter_free", "mm"], ["leg_angle_of_coils", "°"],
];

function renderVerdict(r) {
  const body = byId("verdictBody");
  body.replaceChildren();
  const s = pickedStandard(r);
  if (!s) {
    body.append(el("p", { text: "No spring to check." }));
    return;
  }
  if (r.rows || r.springs) body.append(el("p", { text: "For " + (r.springs ? "rank " : "candidate row ") + springsOf(r)[Math.min(App.picked, springsOf(r).length - 1)].row + " (pick another in the table)." }));
  byId("verdictTitle").textContent = "Engineer's verdict (" +
    (s.method === "shigley" ? "Shigley/SMI" : "EN 13906-3") + ")";
  const failed = s.verdict === "fail";
  body.append(el("p", { class: "verdict-line" + (failed ? " fail" : s.verdict === "pass" ? " pass" : ""),
    id: "verdictLine", text: "Verdict: " + s.verdict }));
  const t = el("table", { id: "checks" }, el("tr", {},
    el("th", { class: "text", text: "check" }), el("th", { text: "value" }), el("th", { text: "limit" }),
    el("th", { text: "result" })));
  for (const c of s.checks) {
    const cls = c.status === "fail" ? "fail" : "";
    t.append(el("tr", { class: cls },
      el("td", { class: "text", text: c.status === "not checked" ? c.text : c.name }),
      el("td", { text: fig(c.value, c.unit) }), el("td", { text: fig(c.limit, c.unit) }),
      el("td", { class: c.status === "pass" ? "pass" : cls, text: c.status })));
  }
  body.append(t);
  body.append(figures(STANDARD_FIGURES.map(([n, u]) => [n, fig(s[n], u)])));
  body.append(el("p", { class: "basis", id: "verdictBasis",
    text: s.basis + (s.fatigue_source ? "; fatigue share: " + s.fatigue_source : "") }));
}

const CANDIDATE_COLUMNS = [
  ["Dpr1", "mm"], ["N_Spire", "coils"], ["T", "mm"], ["Ho", "mm"], ["M3", "N·mm"],
  ["Coef_Z", "N·mm/°"], ["T1", "°"], ["T2", "°"], ["T3", "°"], ["Lr_Spring", "mm"],
];

const SIZED_COLUMNS = [
  ["material", ""], ["wire", "mm"], ["outer_diameter", "mm"], ["coils", "coils"], ["index", ""],
  ["working_angle", "°"], ["angle_deviation", "%"], ["angle_M2", "°"], ["stress_M2", "N/mm²"],
  ["allowable", "N/mm²"], ["mass", "kg"],
];

function renderCandidates(r) {
  const body = byId("candidatesBody");
  body.replaceChildren();
  const kept = springsOf(r);
  if (r.springs) return renderSized(r, kept, body);
  if (!r.rows) {
    body.append(el("p", { text: "A verification and a user calculation give one spring, shown above." }));
    return;
  }
  if (!kept.length) {
    body.append(el("p", { class: "fail", text: "The library kept no candidate." }));
    return;
  }
  const head = el("tr", {}, el("th", { text: "show" }), el("th", { text: "row" }));
  for (const [n, u] of CANDIDATE_COLUMNS) head.append(el("th", { text: n + (Units.label(u) ? " [" + Units.label(u) + "]" : "") }));
  head.append(el("th", { class: "text", text: "EN 13906-3 verdict" }));
  const t = el("table", { id: "candidateTable" }, el("caption", { class: "basis",
    text: "The library's candidates with its own figures; the last column is the standard's verdict on each." }), head);
  kept.forEach((k, i) => {
    const pick = el("button", { type: "button", "aria-pressed": i === App.picked ? "true" : "false",
      "aria-label": "show row " + k.row, text: i === App.picked ? "shown" : "show" });
    pick.addEventListener("click", () => { App.picked = i; render(); byId("candidateTable").querySelectorAll("button")[i].focus(); });
    const tr = el("tr", { class: i === App.picked ? "picked" : "" }, el("td", {}, pick), el("td", { text: String(k.row) }));
    for (const [n, u] of CANDIDATE_COLUMNS) tr.append(el("td", { text: fmt(Units.show(k.spring[n], u)) }));
    tr.append(el("td", { class: "text " + (k.standard.verdict === "fail" ? "fail" : ""), text: k.standard.verdict }));
    t.append(tr);
  });
  body.append(el("div", { class: "scroll" }, t));
}

function pickButton(i, label, table) {
  const pick = el("button", { type: "button", "aria-pressed": i === App.picked ? "true" : "false",
    "aria-label": "show " + label, text: i === App.picked ? "shown" : "show" });
  pick.addEventListener("click", () => { App.picked = i; render(); byId(table).querySelectorAll("button")[i].focus(); });
  return pick;
}

// The sizing's ranked springs, every one passing the standard's checks.
function renderSized(r, kept, body) {
  if (!kept.length) {
    body.append(el("p", { class: "fail", text: "No spring passes every check; explain 1 counts the refusals." }));
    return;
  }
  const head = el("tr", {}, el("th", { text: "show" }), el("th", { text: "rank" }));
  for (const [n, u] of SIZED_COLUMNS) head.append(el("th", { text: n + (Units.label(u) ? " [" + Units.label(u) + "]" : "") }));
  head.append(el("th", { class: "text", text: "EN 13906-3 verdict" }));
  const t = el("table", { id: "candidateTable" }, el("caption", { class: "basis",
    text: "Ranked by " + r.objective + "; the command's own search by EN 13906-3, not the library's." }), head);
  kept.forEach((k, i) => {
    const tr = el("tr", { class: i === App.picked ? "picked" : "" }, el("td", {}, pickButton(i, "rank " + k.row, "candidateTable")),
      el("td", { text: String(k.row) }));
    for (const [n, u] of SIZED_COLUMNS)
      tr.append(el("td", { class: n === "material" ? "text" : "", text: n === "material" ? k.sized[n] : fmt(Units.show(k.sized[n], u)) }));
    tr.append(el("td", { class: "text", text: k.sized.verdict }));
    t.append(tr);
  });
  body.append(el("div", { class: "scroll" }, t));
}

// A point's label where no label already placed lies: moved down a line
// at a time (M0 and M1 of a verification often share a point).
const LABEL_W = 22, LABEL_H = 14;  // a label of 11 px text is 13 px high
function placeLabel(placed, s, text, x, y) {
  let at = y;
  const clash = (p) => Math.abs(p.x - x) < LABEL_W && Math.abs(p.y - at) < LABEL_H;
  for (let tries = 0; tries < 20 && placed.some(clash); tries++) at += LABEL_H;
  placed.push({ x, y: at });
  s.append(svg("text", { x, y: at, class: "point" }, text));
}

// Moment against angle of every spring shown: the library's line from
// the free state to its limit moment, with the working points marked.
function renderChart(r) {
  const box = byId("chart");
  box.replaceChildren();
  const kept = springsOf(r).slice(0, 10);
  if (!kept.length) return;
  const colours = ["#2e7d99", "#c0582b", "#6a5acd", "#2f8f4e", "#a0328a"];
  box.append(momentChart(kept.map((k, i) => ({
    spring: k.spring, colour: colours[i % colours.length], strong: !(r.rows || r.springs) || i === App.picked,
    label: (r.rows ? "row " + k.row + ": " : r.springs ? "rank " + k.row + ": " : "") + "wire " + fig(k.spring.Dpr1, "mm", 3),
  })), "chartSvg", "moment against twist angle of each spring", r.springs ? "Mn" : "M3"));
}

// The picked spring seen from the side: its body of N_Spire coils at
// pitch T, outer diameter D1, and straight legs at both ends.
function renderSide(r) {
  const box = byId("side");
  box.replaceChildren();
  const kept = springsOf(r);
  if (!kept.length) return;
  const shown = kept[Math.min(App.picked, kept.length - 1)];
  const sp = shown.spring;
  if (!(sp.D1 > 0 && sp.Dpr1 > 0 && sp.N_Spire > 0)) return;
  // The body as the verdict and the report give it (EN 13906-3's free
  // body length), not the library's Ho; the library's only without one.
  const free = shown.standard && shown.standard.body_length_free;
  const length = free > 0 ? free : sp.Ho > 0 ? sp.Ho : sp.N_Spire * (sp.T > 0 ? sp.T : sp.Dpr1);
  const pitch = length / sp.N_Spire;
  const leg = sp.D1 * 0.8;
  const W = 460, H = 300, pad = 40;
  // Room for the legs beside and above the body, and two lines of text below.
  const scale = Math.min((W - 2 * pad) / (length + sp.Dpr1 + leg), (H - 2 * pad - 24) / (sp.D1 + leg * 0.5));
  const x0 = (W - (length + sp.Dpr1) * scale) / 2, yc = (H - 24) / 2 + leg * 0.25 * scale;
  const r0 = (sp.D1 - sp.Dpr1) / 2 * scale;
  const wire = Math.max(sp.Dpr1 * scale, 1);
  const s = svg("svg", { viewBox: "0 0 " + W + " " + H, role: "img", id: "sideSvg",
    "aria-label": "side view of the spring" });
  const coils = Math.min(Math.ceil(sp.N_Spire), 200);
  for (let i = 0; i < coils; i++) {
    const xa = x0 + wire / 2 + i * pitch * scale;
    const frac = Math.min(1, sp.N_Spire - i);
    s.append(svg("line", { x1: xa, y1: yc - r0, x2: xa + (pitch * scale) / 2 * frac, y2: yc + r0,
      stroke: "#2e7d99", "stroke-width": wire, "stroke-linecap": "round" }));
  }
  const xEnd = x0 + wire / 2 + sp.N_Spire * pitch * scale;
  s.append(svg("line", { x1: x0 + wire / 2, y1: yc - r0, x2: x0 + wire / 2 - leg * 0.5 * scale, y2: yc - r0 - leg * 0.5 * scale,
    stroke: "#555", "stroke-width": wire, "stroke-linecap": "round" }),
  svg("line", { x1: xEnd, y1: yc - r0, x2: xEnd + leg * 0.5 * scale, y2: yc - r0 - leg * 0.5 * scale,
    stroke: "#555", "stroke-width": wire, "stroke-linecap": "round" }));
  s.append(svg("text", { x: W / 2, y: H - 24, "text-anchor": "middle" },
    "body " + fig(length, "mm", 4) + " long, " + fig(sp.N_Spire, "", 4) + " coils of " + fig(sp.Dpr1, "mm", 3) + " wire"),
  svg("text", { x: W / 2, y: H - 9, "text-anchor": "middle" },
    "outside diameter " + fig(sp.D1, "mm", 4) + "; the legs are drawn, not to size"));
  box.append(s);
}

// The picked spring in 3D, from the server's model of it (the drawing's):
// its free pose and one for each working point's twist.
async function renderModel(r) {
  const section = byId("view3d");
  const c = commandOf(formKey());
  const kept = springsOf(r);
  if (!View3D.available() || c === "size" || !kept.length) {
    section.hidden = true;
    return;
  }
  const seq = (App.modelSeq = (App.modelSeq || 0) + 1);
  const task = taskOf(formKey());
  if (c === "design") task.row = kept[Math.min(App.picked, kept.length - 1)].row;
  let model = null;
  try {
    const res = await post("/api/model/" + c, task);
    if (res.ok) model = await res.json();
  } catch (e) {
    model = null;
  }
  if (seq !== App.modelSeq) return;  // a later spring is on its way
  section.hidden = !model;
  if (!model) return;
  const select = byId("pose3d");
  const before = select.value;
  select.replaceChildren(...model.poses.map((p) => el("option", {
    value: p.name, text: p.name === "free" ? "free" : "at " + p.name + " (turned " + fmt(p.twist, 4) + "°)" })));
  if (model.poses.some((p) => p.name === before)) select.value = before;
  View3D.show(byId("canvas3d"), model);
  View3D.setPose(select.value);
  section.dataset.done = String(seq);
}

const TRIAL_COLUMNS = [["trial", ""], ["Dpr1", "mm"], ["index", ""], ["K", ""], ["allowable", "N/mm²"],
  ["M3", "N·mm"], ["N_Spire", "coils"], ["T3", "°"]];

function renderExplain(r) {
  const body = byId("explainBody");
  body.replaceChildren();
  if (r.explanation) {
    const head = el("tr", {});
    for (const [n, u] of TRIAL_COLUMNS) head.append(el("th", { text: n + (Units.label(u) ? " [" + Units.label(u) + "]" : "") }));
    head.append(el("th", { class: "text", text: "outcome" }), el("th", { class: "text", text: "deciding test" }));
    const t = el("table", {}, head);
    for (const tr of r.explanation.trials) {
      const row = el("tr", { class: tr.outcome === "kept" ? "" : "fail" });
      for (const [n, u] of TRIAL_COLUMNS) row.append(el("td", { text: fmt(Units.show(tr[n], u)) }));
      row.append(el("td", { class: "text", text: tr.outcome + (tr.row !== undefined ? " (row " + tr.row + ")" : "") }),
        el("td", { class: "text", text: tr.reason }));
      t.append(row);
    }
    body.append(el("div", { class: "scroll" }, t));
    if (r.explanation.ending) body.append(el("p", { text: r.explanation.ending }));
  } else if (r.springs) {
    if (!r.explain) {
      body.append(el("p", { text: "Give explain 1 to count the springs each check refused first." }));
      return;
    }
    const t = el("table", {}, el("tr", {}, el("th", { class: "text", text: "check" }), el("th", { text: "refused first" }),
      el("th", { text: "refused by it alone" })));
    for (const c of r.explain.checks) t.append(el("tr", {}, el("td", { class: "text", text: c.check }), el("td", { text: String(c.refused_first) }),
      el("td", { text: String(c.refused_alone ?? "") })));
    body.append(el("p", { text: r.explain.tried + " springs tried, " + r.explain.admissible + " admissible." }), t);
    // The check whose removal admits springs, and the refused springs
    // closest to passing.
    if (r.explain.binding_text) body.append(el("p", { id: "binding", text: "Binding: " + r.explain.binding_text }));
    for (const n of r.explain.near_misses || [])
      body.append(el("p", { class: "near", text: "Near miss: " + n.material + ", d " + fmt(Units.show(n.wire, "mm")) +
        ", D1 " + fmt(Units.show(n.outer_diameter, "mm")) + ", " + fmt(n.coils) + " coils: misses by " +
        fmt(100 * n.miss, 3) + " % (" + n.reasons.join("; ") + ")" }));
  } else if (r.library_tests) {
    body.append(el("p", { text: "The library's tests in the order it makes them are listed beside its answer above." }));
  }
}

// ---- pinned springs --------------------------------------------------------

const MAX_PINS = 4;
const PIN_COLOURS = ["#2e7d99", "#c0582b", "#6a5acd", "#2f8f4e"];
// What the comparison shows of each pinned spring: a figure of its record
// or of its verdict, by name and unit.
const PIN_ROWS = [
  ["wire Dpr1", (p) => p.spring.Dpr1, "mm"], ["outer diameter D1", (p) => p.spring.D1, "mm"],
  ["coils", (p) => p.standard.coils, "coils"], ["index", (p) => p.standard.index, ""],
  ["rate", (p) => p.standard.rate, "N·mm/°"],
  ["largest working moment", (p) => topPoint(p.standard).moment, "N·mm"],
  ["its twist angle", (p) => topPoint(p.standard).angle, "°"],
  ["its stress", (p) => topPoint(p.standard).stress, "N/mm²"],
  ["limit moment", (p) => p.standard.limit_moment, "N·mm"],
  ["body length, free", (p) => p.standard.body_length_free, "mm"],
  ["inner diameter, free", (p) => p.standard.inner_diameter_free, "mm"],
  ["wire length", (p) => p.standard.wire_length, "mm"], ["mass", (p) => p.standard.mass, "kg"],
];

// The working point of the largest moment the verdict checked.
function topPoint(st) {
  const points = Object.values(st.points || {});
  return points.reduce((a, b) => ((b.moment || 0) > (a.moment || 0) ? b : a), {});
}

// The spring shown now, as a pin: its record, its verdict and a label.
function shownPin() {
  const r = App.result;
  const kept = springsOf(r);
  if (!kept.length) return null;
  const k = kept[Math.min(App.picked, kept.length - 1)];
  if (!k.standard) return null;
  const what = r.springs ? "size rank " + k.row : r.rows ? "design row " + k.row
    : r.command + (r.mode ? " " + r.mode : "");
  return { label: what + ": " + fig(k.spring.Dpr1, "mm", 3) + " in " + fig(k.spring.D1, "mm", 4),
    spring: k.spring, standard: k.standard };
}

function updatePinButton() {
  const b = byId("pin");
  const full = App.pins.length >= MAX_PINS;
  b.disabled = full || !shownPin();
  b.title = full ? "four springs are pinned: unpin one first" : "";
}

function pin() {
  const p = shownPin();
  if (!p || App.pins.length >= MAX_PINS) return;
  App.pins.push(p);
  renderPins();
  setStatus("Pinned " + p.label + " (" + App.pins.length + " of " + MAX_PINS + ").", false);
}

function unpin(i) {
  App.pins.splice(i, 1);
  renderPins();
  const next = byId("pinnedBody").querySelector("button");
  (next || byId("pin")).focus();
}

function renderPins() {
  updatePinButton();
  const section = byId("pinned"), body = byId("pinnedBody"), chart = byId("pinnedChart");
  body.replaceChildren();
  chart.replaceChildren();
  section.hidden = !App.pins.length;
  if (!App.pins.length) return;
  const head = el("tr", {}, el("th", { class: "text", scope: "col", text: "figure" }));
  App.pins.forEach((p, i) => {
    const off = el("button", { type: "button", "aria-label": "unpin " + p.label, text: "unpin" });
    off.addEventListener("click", () => unpin(i));
    head.append(el("th", { scope: "col" }, el("span", { class: "swatch", style: false, text: "■ " }), p.label, " ", off));
  });
  const t = el("table", { id: "pinTable" }, el("caption", { class: "basis",
    text: "EN 13906-3 figures of each pinned spring; the verdict last." }), head);
  for (const [name, value, unit] of PIN_ROWS) {
    const tr = el("tr", {}, el("th", { class: "text", scope: "row", text: name + (Units.label(unit) ? " [" + Units.label(unit) + "]" : "") }));
    for (const p of App.pins) tr.append(el("td", { text: fmt(Units.show(value(p), unit)) }));
    t.append(tr);
  }
  const verdicts = el("tr", {}, el("th", { class: "text", scope: "row", text: "EN 13906-3 verdict" }));
  for (const p of App.pins)
    verdicts.append(el("td", { class: "text " + (p.standard.verdict === "fail" ? "fail" : ""), text: p.standard.verdict }));
  t.append(verdicts);
  body.append(el("div", { class: "scroll" }, t));
  // The swatches take their colours here: the page's policy allows no
  // inline style attribute.
  head.querySelectorAll(".swatch").forEach((sw, i) => { sw.style.color = PIN_COLOURS[i]; });
  chart.append(momentChart(App.pins.map((p, i) => ({ spring: p.spring, colour: PIN_COLOURS[i], label: p.label, strong: true })),
    "pinChartSvg", "moment against twist angle of each pinned spring"));
}

// Moment against angle of the springs given, each with its colour: the
// line from the free state to the limit moment, the working points
// marked, labelled where strong.
function momentChart(lines, id, title, pointName) {
  const W = 460, H = 300, L = 60, B = 40, R = 20, T = 15;
  const maxA = Math.max(...lines.map((k) => Math.max(k.spring.T3 || 0, k.spring.T2 || 0, k.spring.T0 || 0)), 1) * 1.05;
  const maxM = Math.max(...lines.map((k) => Math.max(k.spring.M3 || 0, k.spring.M2 || 0, k.spring.M0 || 0)), 1) * 1.05;
  const x = (a) => L + (a / maxA) * (W - L - R);
  const y = (m) => H - B - (Units.show(m, "N·mm") / Units.show(maxM, "N·mm")) * (H - B - T);
  const s = svg("svg", { viewBox: "0 0 " + W + " " + H, role: "img", id, "aria-label": title });
  s.append(svg("line", { x1: L, y1: H - B, x2: W - R, y2: H - B, stroke: "#333" }),
    svg("line", { x1: L, y1: T, x2: L, y2: H - B, stroke: "#333" }));
  for (let i = 0; i <= 4; i++) {
    const a = (maxA * i) / 4, m = (maxM * i) / 4;
    s.append(svg("text", { x: x(a), y: H - B + 14, "text-anchor": "middle" }, fmt(a, 3)),
      svg("text", { x: L - 4, y: y(m) + 4, "text-anchor": "end" }, fmt(Units.show(m, "N·mm"), 3)));
  }
  s.append(svg("text", { x: (L + W - R) / 2, y: H - 6, "text-anchor": "middle" }, "twist angle [°]"),
    svg("text", { x: 12, y: T + (H - B - T) / 2, transform: "rotate(-90 12 " + (T + (H - B - T) / 2) + ")", "text-anchor": "middle" },
      "moment [" + Units.label("N·mm") + "]"));
  const labels = [];
  lines.forEach((k, i) => {
    const sp = k.spring, c = k.colour;
    s.append(svg("line", { x1: x(0), y1: y(0), x2: x(sp.T3), y2: y(sp.M3), stroke: c, "stroke-width": k.strong ? 3 : 1.5 }));
    const points = [["M0", sp.T0, sp.M0], ["M1", sp.T1, sp.M1], ["M2", sp.T2, sp.M2], [pointName || "M3", sp.T3, sp.M3]];
    for (const [name, a, m] of points) {
      if (!(m > 0)) continue;
      s.append(svg("circle", { cx: x(a), cy: y(m), r: 3.5, fill: c }));
      if (k.strong) placeLabel(labels, s, name, x(a) + 5, y(m) - 5);
    }
    if (k.label) s.append(svg("text", { x: L + 8, y: T + 12 + 13 * i, fill: c }, k.label));
  });
  return s;
}

// The one answer first, saying which of the two speaks: a spring the
// library admits and the standard fails is not admissible.
function renderAnswer(r) {
  const p = byId("answer");
  p.hidden = !r.answer;
  if (!r.answer) return;
  const v = r.answer.verdict;
  p.className = "verdict-line " + (v === "pass" ? "pass" : "fail");
  p.textContent = r.answer.headline;
}

function render() {
  const r = App.result;
  if (!r) return;
  renderAnswer(r);
  renderLibrary(r);
  renderVerdict(r);
  renderCandidates(r);
  renderChart(r);
  renderSide(r);
  renderModel(r);
  renderExplain(r);
  updatePinButton();
}

// ---- loading tasks ------------------------------------------------------

function setCommand(key) {
  const [c, m] = key.split(" ");
  document.querySelector("input[name=command][value=" + c + "]").checked = true;
  if (m) byId("mode").value = m;
}

// A task object as the command reads it, into its form; the fields keep
// their SI values.
function loadTask(task, source) {
  if (typeof task !== "object" || task === null || Array.isArray(task)) throw new Error("a task is a JSON object");
  if (task.command === "size" || isSizeTask(task)) return loadSizeTask(task, source);
  let c = task.command;
  if (!c) c = task.mode ? "user" : task.M0 !== undefined || task.N_Spire !== undefined ? "verify" : "design";
  if (!["design", "verify", "user"].includes(c)) throw new Error("command: must be design, verify or user");
  if (c === "user" && !["wire", "pitch", "coils"].includes(task.mode)) throw new Error("mode: must be wire, pitch or coils");
  const key = c === "user" ? "user " + task.mode : c;
  const values = {};
  const inUnits = unitsOfTask(task);
  for (const [k, v] of Object.entries(task)) {
    if (k === "command" || k === "mode" || k === "explain" || k === "units") continue;
    if (k === "save") continue;  // the page writes files by download only
    if (!App.fields[k]) throw new Error(k + ": unknown key");
    values[k] = inUnits(App.fields[k], v);
  }
  App.values[key] = values;
  App.errors = {};
  setCommand(key);
  buildForm();
  setStatus("Loaded " + source + ".", false);
  schedule();
}

// A task file's numbers in SI, the page's own units: a file in inches
// ("units": "us") is converted by the rule book's table.
function unitsOfTask(task) {
  if (task.units !== undefined && task.units !== "si" && task.units !== "us")
    throw new Error("units: must be \"si\" or \"us\"");
  return (f, v) => (task.units === "us" && typeof v === "number" && US_UNITS[f.unit]
    ? v * US_UNITS[f.unit][1] : v);
}

// A sizing task names keys only the sizing has ("D1-max", "materials"
// ...); a calculation's task names none of them.
function isSizeTask(task) {
  return Object.keys(task).some((k) => App.sizeFields[k] && !App.fields[k]);
}

function loadSizeTask(task, source) {
  const values = {};
  const inUnits = unitsOfTask(task);
  for (const [k, v] of Object.entries(task)) {
    if (k === "command" || k === "units") continue;
    if (!App.sizeFields[k]) throw new Error(k + ": unknown key of a sizing task");
    values[k] = inUnits(App.sizeFields[k], v);
  }
  App.values.size = values;
  App.errors = {};
  setCommand("size");
  buildForm();
  setStatus("Loaded " + source + ".", false);
  schedule();
}

function loadFile(file) {
  const reader = new FileReader();
  reader.onload = () => {
    try {
      loadTask(JSON.parse(reader.result), file.name);
    } catch (e) {
      setStatus("Not loaded: " + file.name + ": " + e.message, true);
    }
  };
  reader.readAsText(file);
}

// ---- downloads ------------------------------------------------------------

function save(name, blob) {
  const a = el("a", { href: URL.createObjectURL(blob), download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

async function download(kind) {
  const key = formKey();
  const c = commandOf(key);
  if (kind === "task") {
    // The file says its units, so that `--units us` does not read it in inches.
    const task = Object.assign(taskOf(key), { units: "si" });
    save("task.json", new Blob([JSON.stringify(task, null, 2) + "\n"], { type: "application/json" }));
    return;
  }
  if (kind === "result") {
    if (!App.result) return setStatus("No result to download yet.", true);
    save("result.json", new Blob([JSON.stringify(App.result, null, 2) + "\n"], { type: "application/json" }));
    return;
  }
  // The report and the drawing in the units the page shows; the task stays in SI.
  const shown = () => Object.assign(taskOf(key), App.displayUnitsKey ? { [App.displayUnitsKey]: Units.system } : {});
  let res;
  if (kind === "report") {
    res = await post("/api/report/" + c, shown());
  } else if (kind === "drawing") {
    if (c === "size") return setStatus("The drawing is made of a verified spring: verify the one picked.", true);
    res = await post("/api/drawing/" + c, shown());
  } else if (kind === "step") {
    if (c === "size") return setStatus("The model is made of a verified spring: verify the one picked.", true);
    const task = taskOf(key);
    const kept = springsOf(App.result);
    if (c === "design" && kept.length) task.row = kept[Math.min(App.picked, kept.length - 1)].row;
    res = await post("/api/step/" + c, task);
  } else {
    const kept = springsOf(App.result);
    if (!kept.length) return setStatus("The library gave no spring to write as a parameter file.", true);
    res = await post("/api/paramfile", { spring: kept[Math.min(App.picked, kept.length - 1)].spring });
  }
  if (!res.ok) {
    const e = await res.json();
    return setStatus("Not downloaded: " + e.error, true);
  }
  save(kind === "drawing" ? "torsvit-drawing.svg" : kind === "step" ? "torsvit-spring.step"
    : kind !== "report" ? "spring.tmp" : c === "size" ? "torsvit-size-report.html" : "torsvit-report.html",
  await res.blob());
}

// ---- start ----------------------------------------------------------------

async function start() {
  const [fields, presets] = await Promise.all([
    fetch("/api/fields").then((r) => r.json()), fetch("/api/presets").then((r) => r.json()).then((j) => j.presets)]);
  for (const f of fields.inputs) App.fields[f.name] = f;
  for (const f of fields.standard)
    App.fields[f.name] = Object.assign({ kind: WORDS[f.name] || f.name === "Method" ? "text" : "number", standard: true }, f);
  for (const o of fields.size || []) {
    if (o.name === "units") continue;  // the page's own Units list does this
    const unit = (o.meaning.match(/\[([^\]]+)\]/) || [])[1] || "";
    const kind = o.value === "flag" || o.value === "0|1" ? "whole" : ["NUMBER", "PERCENT"].includes(o.value) ? "number"
      : ["N", "WHOLE"].includes(o.value) ? "whole" : "text";
    App.sizeFields[o.name] = { name: o.name, kind, unit, group: o.group, texts: o.texts,
      meaning: o.meaning.replace(" [" + unit + "]", "") };
  }
  for (const q of fields.units || []) US_UNITS[q.si] = [q.us, q.us_in_si];
  App.displayUnitsKey = fields.display_units_key;
  App.required = fields.required;
  App.strength = fields.strength;
  App.presets = presets;
  for (const key of Object.keys(SHOWN)) {
    const p = presets.find((x) => x.name === PRESET_OF[key]);
    App.values[key] = {};
    if (p) for (const [k, v] of Object.entries(p.task)) if (k !== "mode" && k !== "command") App.values[key][k] = v;
    if (key === "size" && !fields.size) delete SHOWN.size;
  }
  const select = byId("preset");
  presets.forEach((p, i) => select.append(el("option", { value: String(i), text: p.title })));
  select.addEventListener("change", () => {
    if (select.value === "") return;
    const p = presets[Number(select.value)];
    if (p.command === "size") loadSizeTask(p.task, "the preset " + p.name);
    else loadTask(Object.assign({ command: p.command }, p.task), "the preset " + p.name);
  });
  for (const r of document.querySelectorAll("input[name=command]"))
    r.addEventListener("change", () => { App.errors = {}; buildForm(); schedule(); });
  byId("mode").addEventListener("change", () => { App.errors = {}; buildForm(); schedule(); });
  byId("units").addEventListener("change", () => {
    Units.system = byId("units").value;
    buildForm();
    render();
    renderPins();
  });
  byId("open").addEventListener("change", (e) => { if (e.target.files[0]) loadFile(e.target.files[0]); e.target.value = ""; });
  byId("dlReport").addEventListener("click", () => download("report"));
  byId("dlDrawing").addEventListener("click", () => download("drawing"));
  byId("dlStep").addEventListener("click", () => download("step"));
  byId("pose3d").addEventListener("change", () => View3D.setPose(byId("pose3d").value));
  byId("dlResult").addEventListener("click", () => download("result"));
  byId("dlTask").addEventListener("click", () => download("task"));
  byId("dlParam").addEventListener("click", () => download("param"));
  byId("pin").addEventListener("click", pin);
  document.addEventListener("dragover", (e) => { e.preventDefault(); document.body.classList.add("dropping"); });
  document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("dropping");
    if (e.dataTransfer.files[0]) loadFile(e.dataTransfer.files[0]);
  });
  Units.system = byId("units").value;
  buildForm();
  calculate();
}

document.addEventListener("DOMContentLoaded", () => {
  start().catch((e) => setStatus("The page could not start: " + e.message, true));
});

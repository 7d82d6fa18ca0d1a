// The page of grilex serve: a board editor, the words of a solved board with
// their paths lit on it, and a game against the clock. Every text from the
// server or the player goes in with textContent.
"use strict";

const params = new URLSearchParams(location.search);
// Seconds of a game; ?time=N shortens or lengthens it.
const GAME_SECONDS = Math.min(3600, Math.max(1, parseInt(params.get("time"), 10) || 180));
const SVG = "http://www.w3.org/2000/svg";

const $ = (id) => document.getElementById(id);

const state = {
  rows: 4,
  cols: 4,
  cells: [],          // the text of each cell, row by row; "." is blocked
  solution: null,     // the last /api/solve answer
  game: null,         // the game being played or last played
};

function el(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined) node.textContent = text;
  if (className) node.className = className;
  return node;
}

function say(text, isError) {
  const status = $("status");
  status.textContent = text;
  status.classList.toggle("error", !!isError);
}

async function api(path, body) {
  const options = body === undefined ? {} : {
    method: "POST",
    headers: {"Content-Type": "application/json"},
    body: JSON.stringify(body),
  };
  let response;
  try {
    response = await fetch(path, options);
  } catch (error) {
    throw new Error("the server cannot be reached");
  }
  let answer = null;
  try {
    answer = await response.json();
  } catch (error) {
    throw new Error("the server answered " + response.status + " without JSON");
  }
  if (!response.ok) throw new Error(answer && answer.error ? answer.error : "error " + response.status);
  return answer;
}

function dictionary() {
  return $("dictionary").value || undefined;
}

// ---- The board

function cellNode(row, col) {
  return $("board").children[row * state.cols + col];
}

function notation() {
  const multi = state.cells.some((cell) => cell.length > 1);
  const rows = [];
  for (let row = 0; row < state.rows; ++row) {
    const cells = state.cells.slice(row * state.cols, (row + 1) * state.cols);
    rows.push(multi ? cells.join(" ") : cells.join(""));
  }
  return rows.join(multi ? " / " : "/");
}

function setShape(rows, cols, cells) {
  state.rows = rows;
  state.cols = cols;
  state.cells = cells || new Array(rows * cols).fill("");
  $("rows").value = String(rows);
  $("cols").value = String(cols);
  drawBoard();
}

function drawBoard() {
  const board = $("board");
  const playing = state.game && state.game.running;
  board.replaceChildren();
  board.style.setProperty("--cols", state.cols);
  board.style.setProperty("--rows", state.rows);
  const longest = Math.max(1, ...state.cells.map((cell) => cell.length));
  board.dataset.long = longest > 2 ? "3" : String(longest);
  for (let row = 0; row < state.rows; ++row) {
    for (let col = 0; col < state.cols; ++col) {
      const index = row * state.cols + col;
      const cell = el("div", undefined, "cell");
      cell.dataset.row = row;
      cell.dataset.col = col;
      const text = state.cells[index];
      cell.classList.toggle("blocked", text === ".");
      const input = el("input");
      input.value = text === "." ? "" : text;
      input.maxLength = 16;
      input.autocomplete = "off";
      input.spellcheck = false;
      input.setAttribute("autocapitalize", "off");
      input.setAttribute("aria-label", "Row " + (row + 1) + ", column " + (col + 1) +
                         (text === "." ? ", blocked" : ""));
      input.readOnly = !!playing;
      // While playing the board is only read, so Tab goes straight to the word.
      if (playing) input.tabIndex = -1;
      input.addEventListener("focus", () => input.select());
      input.addEventListener("keydown", (event) => cellKey(event, index, input));
      input.addEventListener("input", (event) => cellInput(event, index, input));
      cell.append(input, el("span", "", "step"));
      board.append(cell);
    }
  }
  clearPath();
  $("notation").value = state.cells.every((cell) => cell !== "") ? notation() : "";
}

function focusCell(index) {
  if (index < 0 || index >= state.cells.length) return;
  $("board").children[index].querySelector("input").focus();
}

let replacing = false;

function cellKey(event, index, input) {
  const moves = {ArrowLeft: -1, ArrowRight: 1, ArrowUp: -state.cols, ArrowDown: state.cols};
  if (event.key in moves && !event.altKey && !event.ctrlKey && !event.metaKey) {
    event.preventDefault();
    focusCell(index + moves[event.key]);
    return;
  }
  if (event.key === "Backspace" && input.value === "") {
    event.preventDefault();
    setCell(index, "");
    focusCell(index - 1);
    return;
  }
  if (event.key === "Enter") {
    event.preventDefault();
    solveBoard();
    return;
  }
  // A letter typed over an empty or selected cell fills it and moves on;
  // typed after the letters already there, it joins them (qu).
  replacing = input.value === "" ||
      (input.selectionStart === 0 && input.selectionEnd === input.value.length);
}

function cellInput(event, index, input) {
  let text = input.value.toLowerCase().replace(/\s+/g, "");
  if (text.includes(".")) text = ".";
  setCell(index, text);
  const typed = event.inputType === "insertText";
  if (typed && replacing && text.length === 1) focusCell(index + 1);
}

function setCell(index, text) {
  state.cells[index] = text;
  const cell = $("board").children[index];
  cell.classList.toggle("blocked", text === ".");
  const input = cell.querySelector("input");
  if (text === "." && input.value !== "") input.value = "";
  const longest = Math.max(1, ...state.cells.map((c) => c.length));
  $("board").dataset.long = longest > 2 ? "3" : String(longest);
  $("notation").value = state.cells.every((c) => c !== "") ? notation() : "";
  clearPath();
}

function fillFromAnswer(answer) {
  const cells = [];
  for (const row of answer.board) for (const cell of row) cells.push(cell === null ? "." : cell);
  setShape(answer.rows, answer.cols, cells);
}

// ---- Paths

function clearPath() {
  for (const cell of $("board").children) {
    cell.classList.remove("lit", "start");
    delete cell.dataset.step;
    cell.querySelector(".step").textContent = "";
  }
  $("path").replaceChildren();
}

function lightPath(path) {
  clearPath();
  if (!path || path.length === 0) return;
  const box = $("board").getBoundingClientRect();
  const svg = $("path");
  svg.setAttribute("viewBox", "0 0 " + box.width + " " + box.height);
  const defs = document.createElementNS(SVG, "defs");
  const marker = document.createElementNS(SVG, "marker");
  marker.setAttribute("id", "arrow");
  marker.setAttribute("viewBox", "0 0 10 10");
  marker.setAttribute("refX", "7");
  marker.setAttribute("refY", "5");
  marker.setAttribute("markerWidth", "5");
  marker.setAttribute("markerHeight", "5");
  marker.setAttribute("orient", "auto-start-reverse");
  const tip = document.createElementNS(SVG, "path");
  tip.setAttribute("d", "M 0 0 L 10 5 L 0 10 z");
  marker.append(tip);
  defs.append(marker);
  svg.append(defs);
  const points = [];
  path.forEach(([row, col], step) => {
    const cell = cellNode(row, col);
    if (!cell) return;
    cell.classList.add("lit");
    if (step === 0) cell.classList.add("start");
    cell.dataset.step = String(step + 1);
    cell.querySelector(".step").textContent = String(step + 1);
    const r = cell.getBoundingClientRect();
    points.push([r.left - box.left + r.width / 2, r.top - box.top + r.height / 2]);
  });
  for (let i = 1; i < points.length; ++i) {
    const [x1, y1] = points[i - 1];
    const [x2, y2] = points[i];
    const length = Math.hypot(x2 - x1, y2 - y1) || 1;
    // Each leg stops short of the cell centres, so the arrows sit between letters.
    const cut = length * 0.32;
    const line = document.createElementNS(SVG, "line");
    line.setAttribute("x1", x1 + (x2 - x1) * cut / length);
    line.setAttribute("y1", y1 + (y2 - y1) * cut / length);
    line.setAttribute("x2", x2 - (x2 - x1) * cut / length);
    line.setAttribute("y2", y2 - (y2 - y1) * cut / length);
    line.setAttribute("marker-end", "url(#arrow)");
    svg.append(line);
  }
}

// A word button that lights its path while pointed at, focused or tapped.
function wordButton(word, points, path) {
  const button = el("button", undefined, "word");
  button.type = "button";
  button.append(el("span", word, "text"), el("span", String(points), "points"));
  button.setAttribute("aria-label", word + ", " + points + (points === 1 ? " point" : " points"));
  const show = () => lightPath(path);
  button.addEventListener("mouseenter", show);
  button.addEventListener("focus", show);
  button.addEventListener("click", show);
  button.addEventListener("mouseleave", () => { if (document.activeElement !== button) clearPath(); });
  button.addEventListener("blur", clearPath);
  return button;
}

// ---- Solving

function plural(count, word) {
  return count + " " + word + (count === 1 ? "" : "s");
}

function boardRequest() {
  const empty = state.cells.findIndex((cell) => cell === "");
  if (empty >= 0) {
    throw new Error("row " + (Math.floor(empty / state.cols) + 1) + ", column " +
                    (empty % state.cols + 1) + " is empty: give it a letter, or “.” to block it");
  }
  return {board: notation(), size: state.rows + "x" + state.cols};
}

async function solveBoard(request) {
  try {
    const body = Object.assign({dictionary: dictionary()}, request || boardRequest());
    say("Solving…");
    const answer = await api("/api/solve", body);
    if (request) fillFromAnswer(answer);
    state.solution = answer;
    showWords();
    say("");
  } catch (error) {
    say(error.message, true);
  }
}

function showWords() {
  const list = $("words");
  list.replaceChildren();
  const answer = state.solution;
  if (!answer) return;
  $("totals").textContent = plural(answer.count, "word") + ", " + plural(answer.points, "point");
  const order = $("order").value;
  const words = answer.words.slice();
  const alpha = (a, b) => (a.word < b.word ? -1 : a.word > b.word ? 1 : 0);
  if (order === "alpha") words.sort(alpha);
  else if (order === "points") words.sort((a, b) => b.points - a.points || alpha(a, b));
  else words.sort((a, b) => b.word.length - a.word.length || alpha(a, b));
  let group = null;
  for (const entry of words) {
    if (order === "length" && (!group || group.dataset.length !== String(entry.word.length))) {
      const section = el("section", undefined, "group");
      section.append(el("h3", plural([...entry.word].length, "letter")));
      group = el("div", undefined, "group-words");
      group.dataset.length = String(entry.word.length);
      section.append(group);
      list.append(section);
    } else if (order !== "length" && !group) {
      group = el("div", undefined, "group-words");
      list.append(group);
    }
    group.append(wordButton(entry.word, entry.points, entry.path));
  }
  if (words.length === 0) list.append(el("p", "No words on this board.", "none"));
}

// A drawn board with at least `minWords` words, when one is drawn soon.
async function randomBoard(minWords) {
  try {
    const query = new URLSearchParams({size: state.rows + "x" + state.cols,
                                       min_words: String(minWords)});
    if (dictionary()) query.set("dictionary", dictionary());
    const answer = await api("/api/random?" + query.toString());
    return answer.board;
  } catch (error) {
    say(error.message, true);
    return null;
  }
}

// ---- Play

function clockText(seconds) {
  const s = Math.max(0, Math.ceil(seconds));
  return Math.floor(s / 60) + ":" + String(s % 60).padStart(2, "0");
}

async function newGame() {
  if (state.game && state.game.running) endGame();
  const board = await randomBoard(60);
  if (!board) return;
  let answer;
  try {
    answer = await api("/api/solve", {board, size: state.rows + "x" + state.cols,
                                      dictionary: dictionary()});
  } catch (error) {
    say(error.message, true);
    return;
  }
  state.game = {running: true, board, answer, claims: [], verdicts: [],
                ends: Date.now() + GAME_SECONDS * 1000, timer: 0};
  fillFromAnswer(answer);
  $("claims").replaceChildren();
  $("verdict").textContent = "";
  $("score").textContent = "Score: 0";
  $("game-over").hidden = true;
  $("guess").disabled = false;
  $("guess-submit").disabled = false;
  $("end-game").disabled = false;
  $("guess").value = "";
  $("guess").focus();
  $("board").classList.add("playing");
  say("");
  tick();
  state.game.timer = setInterval(tick, 250);
}

function tick() {
  const left = (state.game.ends - Date.now()) / 1000;
  $("clock").textContent = clockText(left);
  $("clock").classList.toggle("low", left <= 10);
  if (left <= 0) endGame();
}

async function guess(word) {
  const game = state.game;
  if (!game || !game.running) return;
  word = word.trim();
  if (word === "") return;
  game.claims.push(word);
  let answer;
  try {
    answer = await api("/api/check", {board: game.board, size: state.rows + "x" + state.cols,
                                      words: game.claims, dictionary: dictionary()});
  } catch (error) {
    game.claims.pop();
    $("verdict").textContent = error.message;
    return;
  }
  if (game !== state.game) return;
  game.verdicts = answer.words;
  const verdict = answer.words[answer.words.length - 1];
  const item = el("li", undefined, verdict.counts ? "good" : "bad");
  item.append(el("span", verdict.word, "text"),
              el("span", verdict.counts ? "+" + verdict.points : verdict.reason, "why"));
  $("claims").prepend(item);
  $("verdict").textContent = verdict.counts
      ? verdict.word + ": " + plural(verdict.points, "point")
      : verdict.word + ": " + verdict.reason;
  $("verdict").className = "verdict " + (verdict.counts ? "good" : "bad");
  $("score").textContent = "Score: " + answer.points;
  if (verdict.path && verdict.counts) lightPath(verdict.path);
}

function endGame() {
  const game = state.game;
  if (!game || !game.running) return;
  game.running = false;
  clearInterval(game.timer);
  $("clock").textContent = clockText(0);
  $("guess").disabled = true;
  $("guess-submit").disabled = true;
  $("end-game").disabled = true;
  $("board").classList.remove("playing");
  const counted = new Set(game.verdicts.filter((v) => v.counts).map((v) => v.word.toLowerCase()));
  const score = game.verdicts.reduce((sum, v) => sum + v.points, 0);
  const byLength = (a, b) => b.word.length - a.word.length || (a.word < b.word ? -1 : 1);
  const found = game.answer.words.filter((w) => counted.has(w.word)).sort(byLength);
  const missed = game.answer.words.filter((w) => !counted.has(w.word)).sort(byLength);
  $("final").textContent = "Time! " + plural(score, "point") + ", " + found.length + " of " +
      plural(game.answer.count, "word") + " (" + plural(game.answer.points, "point") + " in all)";
  $("found").replaceChildren(...found.map((w) => wordButton(w.word, w.points, w.path)));
  $("missed").replaceChildren(...missed.map((w) => wordButton(w.word, w.points, w.path)));
  if (found.length === 0) $("found").append(el("p", "None this time.", "none"));
  $("game-over").hidden = false;
  $("final").setAttribute("tabindex", "-1");
  $("final").focus();
  drawBoard();
}

// ---- Modes and set-up

function setMode(play) {
  $("mode-solve").setAttribute("aria-pressed", String(!play));
  $("mode-play").setAttribute("aria-pressed", String(play));
  $("solve-panel").hidden = play;
  $("play-panel").hidden = !play;
  $("notation-form").hidden = play;
  $("random").hidden = play;
  document.body.classList.toggle("play", play);
  if (!play && state.game && state.game.running) endGame();
  clearPath();
}

async function start() {
  for (const id of ["rows", "cols"]) {
    for (let n = 1; n <= 8; ++n) $(id).append(new Option(String(n), String(n)));
  }
  $("rows").addEventListener("change", () => setShape(+$("rows").value, +$("cols").value));
  $("cols").addEventListener("change", () => setShape(+$("rows").value, +$("cols").value));
  $("notation-form").addEventListener("submit", (event) => {
    event.preventDefault();
    const text = $("notation").value.trim();
    if (text !== "" && text !== notation()) solveBoard({board: text});
    else solveBoard();
  });
  $("random").addEventListener("click", async () => {
    const board = await randomBoard(20);
    if (board) solveBoard({board, size: state.rows + "x" + state.cols});
  });
  $("order").addEventListener("change", showWords);
  $("mode-solve").addEventListener("click", () => setMode(false));
  $("mode-play").addEventListener("click", () => setMode(true));
  $("new-game").addEventListener("click", newGame);
  $("end-game").addEventListener("click", endGame);
  $("guess-form").addEventListener("submit", (event) => {
    event.preventDefault();
    const word = $("guess").value;
    $("guess").value = "";
    guess(word);
  });
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape") clearPath();
  });
  $("clock").textContent = clockText(GAME_SECONDS);
  setShape(4, 4);
  try {
    const answer = await api("/api/dictionaries");
    for (const entry of answer.dictionaries) {
      $("dictionary").append(new Option(entry.name + " (" + entry.words.toLocaleString("en") +
                                        " words)", entry.name));
    }
  } catch (error) {
    say(error.message, true);
  }
  const board = params.get("board");
  if (board) solveBoard({board});
  if (params.get("mode") === "play") setMode(true);
  document.body.dataset.ready = "1";
}

start();

// Drives the page of grilex serve in Chromium as a person would: a board
// typed cell by cell, solved, a word's path lit by pointing and by keyboard
// alone, a board in notation with a cell of two letters, a bad board, a short
// game, and the layout at phone width. Writes screenshots to OUTPUT_DIR.
// Usage: node page_test.js GRILEX OUTPUT_DIR CHROMIUM
"use strict";

const {spawn} = require("child_process");
const path = require("path");
const assert = require("assert");
const puppeteer = require("puppeteer-core");

const [grilex, outputDir, chromium] = process.argv.slice(2);

function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn(grilex, ["serve", "--port", "0"], {stdio: ["ignore", "pipe", "inherit"]});
    let out = "";
    const timer = setTimeout(() => reject(new Error("grilex serve printed no URL: " + out)), 30000);
    server.stdout.on("data", (chunk) => {
      out += chunk;
      const match = out.match(/http:\/\/\S+\//);
      if (match) {
        clearTimeout(timer);
        resolve({server, url: match[0]});
      }
    });
    server.on("exit", (code) => reject(new Error("grilex serve ended with " + code + ": " + out)));
  });
}

async function post(url, body) {
  const response = await fetch(url, {method: "POST", body: JSON.stringify(body)});
  return response.json();
}

// The step shown on each lit cell, as [row, col] in step order.
async function litPath(page) {
  return page.$$eval(".cell.lit", (cells) =>
    cells.map((c) => [+c.dataset.step, +c.dataset.row, +c.dataset.col])
         .sort((a, b) => a[0] - b[0]));
}

function checkLit(lit, expected, what) {
  assert.deepStrictEqual(lit.map(([step]) => step), expected.map((_, i) => i + 1),
                         what + ": steps 1 to " + expected.length);
  assert.deepStrictEqual(lit.map(([, row, col]) => [row, col]), expected, what + ": path cells");
}

async function solvePage(page, url) {
  await page.goto(url);
  await page.waitForSelector("body[data-ready='1']");
  const board = "auconlniosaemaie";
  const expected = await post(url + "api/solve", {board});

  // Typed cell by cell: each letter fills its cell and moves to the next.
  await page.click(".cell input");
  await page.keyboard.type(board, {delay: 5});
  assert.strictEqual(await page.$eval("#notation", (n) => n.value), "auco/nlni/osae/maie");
  await page.keyboard.press("Enter");
  await page.waitForFunction((n) => document.querySelectorAll("#words .word").length === n, {},
                             expected.count);
  const totals = await page.$eval("#totals", (n) => n.textContent);
  assert.strictEqual(totals, expected.count + " words, " + expected.points + " points");
  const headings = await page.$$eval(".group h3", (hs) => hs.map((h) => parseInt(h.textContent, 10)));
  assert.deepStrictEqual(headings, [...headings].sort((a, b) => b - a), "longest words first");

  // Pointing at a word lights its path, in order.
  const longest = expected.words.reduce((a, b) => (b.word.length > a.word.length ? b : a));
  let target = null;
  for (const b of await page.$$("#words .word")) {
    if ((await b.$eval(".text", (t) => t.textContent)) === longest.word) target = b;
  }
  await target.hover();
  checkLit(await litPath(page), longest.path, "hovered " + longest.word);
  assert.ok(await page.$$eval("#path line", (ls) => ls.length) === longest.path.length - 1,
            "one arrow between each two cells");
  await page.screenshot({path: path.join(outputDir, "solve-desktop.png")});
  await page.mouse.move(1, 1);

  // The sorts change the order, not the words.
  await page.select("#order", "alpha");
  const alpha = await page.$$eval("#words .word .text", (ts) => ts.map((t) => t.textContent));
  assert.deepStrictEqual(alpha, expected.words.map((w) => w.word).sort());
  await page.select("#order", "length");

  // A board in notation with a cell of two letters; its shape comes from the rows.
  await page.$eval("#notation", (n) => { n.value = ""; });
  await page.type("#notation", "qu a r t / e s e n");
  await page.click("#solve");
  await page.waitForFunction(() => document.querySelectorAll(".cell").length === 8);
  const cells = await page.$$eval(".cell input", (is) => is.map((i) => i.value));
  assert.deepStrictEqual(cells, ["qu", "a", "r", "t", "e", "s", "e", "n"]);
  assert.strictEqual(await page.$eval("#cols", (s) => s.value), "4");

  // Typed on a 2 x 2 board: back to a cell with an arrow, End, and a letter
  // joins it (qu); "." blocks a cell.
  await page.select("#rows", "2");
  await page.select("#cols", "2");
  await page.click(".cell input");
  await page.keyboard.type("q");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("End");
  await page.keyboard.type("u");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.type("a.t");
  assert.strictEqual(await page.$eval("#notation", (n) => n.value), "qu a / . t");
  assert.strictEqual(await page.$$eval(".cell.blocked", (cs) => cs.length), 1);
  const small = await post(url + "api/solve", {board: "qu a / . t"});
  await page.keyboard.press("Enter");
  await page.waitForFunction((n) => document.querySelectorAll("#words .word").length === n, {},
                             small.count);
  assert.deepStrictEqual(await page.$$eval("#words .word .text", (ts) => ts.map((t) => t.textContent)),
                         small.words.map((w) => w.word).sort()
                             .sort((a, b) => [...b].length - [...a].length));

  // A bad board is one line naming the cell, inserted as text.
  await page.$eval("#notation", (n) => { n.value = ""; });
  await page.type("#notation", "ab<b>1</b>c");
  await page.click("#solve");
  await page.waitForSelector("#status.error");
  const error = await page.$eval("#status", (s) => s.textContent);
  assert.match(error, /cell/);
  assert.strictEqual(await page.$$eval("#status *", (n) => n.length), 0, "no markup from the server");
}

async function keyboardOnly(page, url) {
  await page.goto(url + "?board=auconlniosaemaie");
  await page.waitForSelector("#words .word");
  // Tab from the top of the page reaches the words, and focus lights a path.
  let focused = "";
  for (let i = 0; i < 80 && focused !== "word"; ++i) {
    await page.keyboard.press("Tab");
    focused = await page.evaluate(() => document.activeElement.className);
  }
  assert.strictEqual(focused, "word", "a word is reached by Tab");
  const word = await page.evaluate(() => document.activeElement.querySelector(".text").textContent);
  const expected = (await post(url + "api/solve", {board: "auconlniosaemaie"})).words
      .find((w) => w.word === word);
  checkLit(await litPath(page), expected.path, "focused " + word);
  await page.keyboard.press("Tab");
  const next = await page.evaluate(() => document.activeElement.querySelector(".text").textContent);
  const nextPath = (await post(url + "api/solve", {board: "auconlniosaemaie"})).words
      .find((w) => w.word === next).path;
  checkLit(await litPath(page), nextPath, "focused " + next);
}

async function play(page, url) {
  await page.goto(url + "?time=4");
  await page.waitForSelector("body[data-ready='1']");
  await page.focus("#mode-play");
  await page.keyboard.press("Enter");
  await page.focus("#new-game");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.activeElement.id === "guess");
  const cells = await page.$$eval(".cell input", (is) => is.map((i) => i.value));
  const rows = await page.$eval("#rows", (s) => +s.value);
  const size = rows + "x" + cells.length / rows;
  const solution = await post(url + "api/solve", {board: cells.join(" "), size});
  assert.ok(solution.count > 0, "a game board has words");
  const good = solution.words[0];

  await page.keyboard.type(good.word + "\n");
  await page.waitForSelector("#claims li.good");
  await page.keyboard.type("<b>zq</b>\n");
  await page.waitForSelector("#claims li.bad");
  await page.keyboard.type(good.word.toUpperCase() + "\n");
  await page.waitForFunction(() => document.querySelectorAll("#claims li").length === 3);
  const claims = await page.$$eval("#claims li", (ls) => ls.map((l) => l.textContent));
  assert.deepStrictEqual(claims[0], good.word.toUpperCase() + "already counted");
  assert.match(claims[1], /^<b>zq<\/b>(not in the dictionary|too short)/);
  assert.strictEqual(claims[2], good.word + "+" + good.points);
  assert.strictEqual(await page.$eval("#score", (s) => s.textContent), "Score: " + good.points);
  await page.screenshot({path: path.join(outputDir, "play-desktop.png")});
  await page.setViewport({width: 375, height: 800});
  await page.screenshot({path: path.join(outputDir, "play-phone.png"), fullPage: true});

  // The clock runs out: the score, the words found and those missed.
  await page.waitForSelector("#game-over:not([hidden])", {timeout: 10000});
  assert.ok(await page.$eval("#guess", (g) => g.disabled), "no word after the time");
  const final = await page.$eval("#final", (f) => f.textContent);
  assert.ok(final.startsWith("Time! " + good.points + " point"), final);
  const found = await page.$$eval("#found .word .text", (ts) => ts.map((t) => t.textContent));
  assert.deepStrictEqual(found, [good.word]);
  const missed = await page.$$eval("#missed .word .text", (ts) => ts.map((t) => t.textContent));
  assert.strictEqual(missed.length, solution.count - 1);
  const lengths = missed.map((w) => [...w].length);
  assert.deepStrictEqual(lengths, [...lengths].sort((a, b) => b - a), "missed: longest first");
  await page.screenshot({path: path.join(outputDir, "game-over-phone.png"), fullPage: true});
}

async function phone(page, url) {
  await page.setViewport({width: 375, height: 740, deviceScaleFactor: 2});
  await page.goto(url + "?board=auconlniosaemaie");
  await page.waitForSelector("#words .word");
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 375, "nothing wider than the phone: " + width + " px");
  const letter = await page.$eval(".cell input", (i) => parseFloat(getComputedStyle(i).fontSize));
  assert.ok(letter >= 24, "the board's letters are large: " + letter + " px");
  const box = await page.$eval("#board", (b) => b.getBoundingClientRect().right);
  assert.ok(box <= 375, "the board fits: right edge at " + box);
  await page.focus("#words .word");
  await page.screenshot({path: path.join(outputDir, "solve-phone.png"), fullPage: true});
}

async function main() {
  const {server, url} = await startServer();
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
  });
  let failed = false;
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1200, height: 800});
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    // A bad board is answered 400 on purpose; any other console error
    // (a script, a refused style or resource) is a fault.
    page.on("console", (message) => {
      if (message.type() === "error" && !/status of 400/.test(message.text())) {
        errors.push(message.text());
      }
    });
    for (const test of [solvePage, keyboardOnly, play, phone]) {
      try {
        await test(page, url);
        console.log("ok " + test.name);
      } catch (error) {
        failed = true;
        console.log("FAILED " + test.name + ": " + error.stack);
        await page.screenshot({path: path.join(outputDir, "failed-" + test.name + ".png")});
      }
    }
    assert.deepStrictEqual(errors, [], "no script errors on the page");
  } finally {
    await browser.close();
    server.kill("SIGTERM");
  }
  if (failed) process.exit(1);
}

main().catch((error) => {
  console.log(error.stack);
  process.exit(1);
});

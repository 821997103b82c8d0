// Runs the Norv TextMate grammar, through the editors' own grammar engine, over scripts and
// checks that every character gets the class the engine's own tokenizer gives it.
// Usage: node grammar_test.js GRAMMAR ENGINE_TOKENS SCRIPT_OR_FOLDER...
"use strict";
const fs = require("fs");
const path = require("path");
const { execFileSync } = require("child_process");
const vsctm = require("vscode-textmate");
const oniguruma = require("vscode-oniguruma");

const WHITE_SPACE = new Set([" ", "\t", "\r", "\n"]);

// The class of a character from its scopes, innermost last; the engine's names for them.
const SCOPE_CLASSES = [
  ["constant.numeric", "number"],
  ["keyword.control", "keyword"],
  ["storage.type.function", "keyword"],
  ["storage.type", "type"],
  ["keyword.operator", "operator"],
  ["punctuation.section.parens", "parenthesis"],
  ["punctuation.section.brackets", "bracket"],
  ["punctuation.section.block", "brace"],
  ["punctuation.separator.comma", "comma"],
  ["punctuation.terminator.statement", "semicolon"],
  ["invalid", "invalid"],
  ["entity.name.function", "identifier"],
  ["support.function", "identifier"],
  ["variable", "identifier"],
];

function classOfScopes(scopes) {
  if (scopes.some((scope) => scope.startsWith("comment."))) return "comment";
  if (scopes.some((scope) => scope.startsWith("string."))) return "string";
  const innermost = scopes[scopes.length - 1];
  const found = SCOPE_CLASSES.find(([prefix]) => innermost.startsWith(prefix));
  return found ? found[1] : "unscoped";
}

async function loadGrammar(grammarPath) {
  const wasm = fs.readFileSync(require.resolve("vscode-oniguruma/release/onig.wasm"));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async () => vsctm.parseRawGrammar(fs.readFileSync(grammarPath, "utf8"), grammarPath),
  });
  return registry.loadGrammar("source.norv");
}

// One class per character (code point) as the grammar colours the text.
function grammarClasses(grammar, source) {
  const classes = [];
  let state = vsctm.INITIAL;
  for (const line of source.split("\n")) {
    const result = grammar.tokenizeLine(line, state);
    // One more unit for the line feed, which belongs to a string that goes on to the next line.
    const unitClasses = new Array(line.length + 1).fill(null);
    for (const token of result.tokens)
      for (let unit = token.startIndex; unit < Math.min(token.endIndex, line.length + 1); unit++)
        unitClasses[unit] = classOfScopes(token.scopes);
    let unit = 0;
    for (const character of line) {
      classes.push(unitClasses[unit]);
      unit += character.length;  // a character beyond the first plane takes two units
    }
    classes.push(unitClasses[line.length]);
    state = result.ruleStack;
  }
  classes.pop();  // split() gave one line more than there are line feeds
  return classes;
}

// The engine's tokens of every script, one run for all: path -> lines of "class first length",
// closed by "end N".
function engineTokensOf(engineTokens, files) {
  const tokens = new Map();
  let current;
  const output = execFileSync(engineTokens, files, { encoding: "utf8", maxBuffer: 1 << 30 });
  for (const line of output.split("\n")) {
    if (line.startsWith("file ")) tokens.set(line.slice(5), (current = []));
    else if (line) current.push(line);
  }
  return tokens;
}

// One class per character as the engine reads it: its token's class; outside tokens, white
// space (null) or a comment. `known` is how far the engine's tokens go.
function engineClasses(tokenLines, characters) {
  const classes = characters.map((character) => (WHITE_SPACE.has(character) ? null : "comment"));
  if (characters[0] === "\uFEFF") classes[0] = null;  // a byte order mark at the start is white space
  let known = 0;
  for (const line of tokenLines) {
    const [name, first, length] = line.split(" ");
    if (name === "end") known = Number(first);
    else classes.fill(name, Number(first), Number(first) + Number(length));
  }
  return { classes, known };
}

function firstDisagreement(characters, engine, grammar, known) {
  let line = 1, column = 0;
  for (let i = 0; i < known; i++) {
    if (engine[i] !== null && engine[i] !== grammar[i]) {
      const excerpt = characters.slice(i, i + 20).join("").replace(/\n/g, "\\n");
      return `line ${line}, column ${column}: engine ${engine[i]}, grammar ${grammar[i]} at "${excerpt}"`;
    }
    if (characters[i] === "\n") { line++; column = 0; } else column++;
  }
  return null;
}

function scriptsIn(target) {
  if (!fs.statSync(target).isDirectory()) return [target];
  return fs.readdirSync(target).sort().flatMap((name) => {
    const entry = path.join(target, name);
    return fs.statSync(entry).isDirectory() ? scriptsIn(entry) : name.endsWith(".norv") ? [entry] : [];
  });
}

async function main() {
  const [grammarPath, engineTokens, ...targets] = process.argv.slice(2);
  const grammar = await loadGrammar(grammarPath);
  const decoder = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });
  let checked = 0, partly = 0;
  const failures = [];
  const files = targets.flatMap(scriptsIn);
  const tokens = engineTokensOf(engineTokens, files);
  for (const file of files) {
    let source;
    try {
      source = decoder.decode(fs.readFileSync(file));
    } catch {
      continue;  // not UTF-8: no editor shows it as Norv text
    }
    const characters = Array.from(source);
    const engine = engineClasses(tokens.get(file), characters);
    const problem = firstDisagreement(characters, engine.classes, grammarClasses(grammar, source), engine.known);
    if (problem) failures.push(`${file}: ${problem}`);
    checked++;
    if (engine.known < characters.length) partly++;
  }
  failures.forEach((failure) => console.log(failure));
  console.log(`${checked} scripts (${partly} up to a lexical error), ${failures.length} disagreements`);
  process.exitCode = failures.length ? 1 : 0;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

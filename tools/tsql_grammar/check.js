// Parses every batch of T-SQL script files with an independent parser (the SQL Server
// grammar of antlr4ts-sql), split on GO lines as sqlcmd splits them, and makes the checks
// a parser does not: a string literal, bracketed or quoted name or comment still open at
// the end of a batch, a name over 128 characters, SET NOEXEC ON still in force at the end
// of a file.
//
//   node check.js [--sections] FILE...
//
// --sections: a line "=== NAME" starts a new file inside FILE (the golden files hold one
// database's or the server's files one after another that way).
//
// A batch the parser rejects passes only when every construct the parser does not know is
// one of the reviewed allowances (allowances.js): each is rewritten there into a form the
// grammar knows, for this check only, and the batch parsed again, so that the rest of the
// statement is still checked. Exit status: 0 every batch passed, 1 some did not (each named
// by file, batch number and line), 2 bad usage or a file that cannot be read.
'use strict';
const fs = require('fs');
const { ANTLRInputStream, CommonTokenStream, Token } = require('antlr4ts');
const { PredictionMode } = require('antlr4ts/atn/PredictionMode');
const { CaseChangingStream } = require('antlr4ts-sql/dist/src/models/CaseChangingStream');
const { TSqlLexer } = require('antlr4ts-sql/dist/src/grammar-output/tsql/TSqlLexer');
const { TSqlParser } = require('antlr4ts-sql/dist/src/grammar-output/tsql/TSqlParser');
const { allowances } = require('./allowances');

const kMaxName = 128;
// sqlcmd ends a batch at a line holding only GO (any case), optionally with a count.
const kGoLine = /^\s*GO(?:\s+\d+)?\s*$/i;

function Lex(text, errors) {
  const lexer = new TSqlLexer(new CaseChangingStream(new ANTLRInputStream(text), true));
  lexer.removeErrorListeners();
  lexer.addErrorListener({ syntaxError: (r, s, line, col, msg) => errors.push({ line, col, msg }) });
  const tokens = new CommonTokenStream(lexer);
  tokens.fill();
  return tokens;
}

// The parser's complaints about one batch (empty when it parses). The parse depends only on
// the kinds of the tokens (the grammar's only predicates are operator precedence), so a
// batch whose token kinds were seen before has the same answer: the big outputs repeat one
// shape thousands of times.
const verdicts = new Map();
function ParseErrors(text) {
  const errors = [];
  const tokens = Lex(text, errors);
  if (errors.length) return errors;
  const key = tokens.getTokens().map((t) => t.type).join(',');
  const seen = verdicts.get(key);
  if (seen !== undefined) return seen;
  const run = (mode) => {
    const found = [];
    tokens.seek(0);
    const parser = new TSqlParser(tokens);
    parser.removeErrorListeners();
    parser.addErrorListener({
      syntaxError: (r, sym, line, col, msg) => found.push({ line, col, msg: msg.replace(/ expecting .*/s, '') }),
    });
    parser.interpreter.setPredictionMode(mode);
    parser.tsql_file();
    return found;
  };
  // The fast prediction first; only a batch it rejects is parsed again in full.
  let found = run(PredictionMode.SLL);
  if (found.length) found = run(PredictionMode.LL);
  verdicts.set(key, found);
  return found;
}

// Walks a batch as the server's lexer does: strings ('' doubled), bracketed names (]]
// doubled), quoted names ("" doubled), line comments and nested block comments. Gives
// what is still open at the end, the names longer than 128 characters, and the text with
// strings, names and comments blanked (for finding statements).
function Scan(text) {
  let code = '';
  const long = [];
  let i = 0;
  let open = null;
  const n = text.length;
  while (i < n) {
    const c = text[i];
    if (c === "'" || c === '[' || c === '"') {
      const close = c === '[' ? ']' : c;
      let j = i + 1;
      let body = '';
      for (;;) {
        if (j >= n) {
          open = { what: c === "'" ? 'a string literal' : c === '[' ? 'a bracketed name' : 'a quoted name', at: i };
          break;
        }
        if (text[j] === close) {
          if (text[j + 1] === close) {
            body += close;
            j += 2;
            continue;
          }
          break;
        }
        body += text[j++];
      }
      if (open) break;
      if (c !== "'" && [...body].length > kMaxName) long.push({ name: body, at: i });
      code += c === "'" ? "''" : 'x';
      i = j + 1;
    } else if (c === '-' && text[i + 1] === '-') {
      while (i < n && text[i] !== '\n') i++;
    } else if (c === '/' && text[i + 1] === '*') {
      let depth = 0;
      const start = i;
      while (i < n) {
        if (text[i] === '/' && text[i + 1] === '*') {
          depth++;
          i += 2;
        } else if (text[i] === '*' && text[i + 1] === '/') {
          depth--;
          i += 2;
          if (depth === 0) break;
        } else {
          i++;
        }
      }
      if (depth !== 0) {
        open = { what: 'a block comment', at: start };
        break;
      }
      code += ' ';
    } else if (/[0-9]/.test(c)) {
      // A number or a binary literal (0x...), which may well be long.
      let j = i;
      while (j < n && /[\w.]/.test(text[j])) j++;
      code += text.slice(i, j);
      i = j;
    } else if (/[A-Za-z_@#]/.test(c)) {
      let j = i;
      while (j < n && /[\w@#$]/.test(text[j])) j++;
      const word = text.slice(i, j);
      if (word.length > kMaxName) long.push({ name: word, at: i });
      code += word;
      i = j;
    } else {
      code += c;
      i++;
    }
  }
  return { open, long, code };
}

function LineOf(text, at) {
  let line = 1;
  for (let k = 0; k < at && k < text.length; k++) if (text[k] === '\n') line++;
  return line;
}

// The batches of one file's lines: { text, line (of its first line), number }.
function* Batches(lines, first) {
  let batch = [];
  let start = first;
  let number = 0;
  for (let k = 0; k <= lines.length; k++) {
    if (k === lines.length || kGoLine.test(lines[k])) {
      const text = batch.join('\n');
      if (text.trim() !== '') yield { text, line: start, number: ++number };
      batch = [];
      start = first + k + 1;
    } else {
      batch.push(lines[k]);
    }
  }
}

const used = new Map();
let failures = 0;
let batchCount = 0;

function Fail(where, batch, what) {
  failures++;
  const head = batch.text
    .split('\n')
    .filter((l) => l.trim() !== '')
    .slice(0, 2)
    .map((l) => '    | ' + l.slice(0, 160))
    .join('\n');
  console.log(`${where}: batch ${batch.number} (line ${batch.line}): ${what}\n${head}`);
}

function CheckBatch(where, batch) {
  batchCount++;
  const scan = Scan(batch.text);
  if (scan.open) {
    Fail(where, batch, `${scan.open.what} is still open at the end of the batch (opened on line ${batch.line + LineOf(batch.text, scan.open.at) - 1})`);
    return scan;
  }
  for (const l of scan.long)
    Fail(where, batch, `a name of ${[...l.name].length} characters (at most ${kMaxName}): ${l.name.slice(0, 40)}...`);
  let errors = ParseErrors(batch.text);
  if (errors.length === 0) return scan;
  // Rewrite the constructs the grammar does not know, then parse again.
  let text = batch.text;
  const applied = [];
  for (const a of allowances) {
    const next = text.replace(a.pattern, a.replace);
    if (next !== text) {
      applied.push(a.name);
      text = next;
    }
  }
  if (applied.length) errors = ParseErrors(text);
  if (errors.length === 0) {
    for (const name of applied) used.set(name, (used.get(name) || 0) + 1);
    return scan;
  }
  const e = errors[0];
  const src = text.split('\n')[e.line - 1] || '';
  const near = src.slice(Math.max(0, e.col - 50), e.col) + ' <<here>> ' + src.slice(e.col, e.col + 40);
  Fail(where, batch, `the parser rejects it at line ${batch.line + e.line - 1}, column ${e.col + 1}: ${e.msg}\n    near: ${near.trim()}` +
    (applied.length ? `\n    (after the allowances ${applied.join(', ')})` : ''));
  return scan;
}

// One file (or one section of a golden file): every batch, then NOEXEC at its end.
function CheckFile(where, lines, first) {
  let noexec = false;
  for (const batch of Batches(lines, first)) {
    const scan = CheckBatch(where, batch);
    for (const m of scan.code.matchAll(/\bSET\s+NOEXEC\s+(ON|OFF)\b/gi)) noexec = m[1].toUpperCase() === 'ON';
  }
  if (noexec) {
    failures++;
    console.log(`${where}: SET NOEXEC ON is still in force at the end of the file (no SET NOEXEC OFF after it)`);
  }
}

function Main(argv) {
  let sections = false;
  const files = [];
  for (const a of argv) {
    if (a === '--sections') sections = true;
    else files.push(a);
  }
  if (files.length === 0) {
    console.error('usage: node check.js [--sections] FILE...');
    return 2;
  }
  for (const file of files) {
    let text;
    try {
      text = fs.readFileSync(file, 'utf8');
    } catch (e) {
      console.error(`check.js: ${file}: ${e.message}`);
      return 2;
    }
    const lines = text.replace(/^\uFEFF/, '').split(/\r?\n/);
    if (!sections) {
      CheckFile(file, lines, 1);
      continue;
    }
    let name = null;
    let start = 0;
    for (let k = 0; k <= lines.length; k++) {
      if (k === lines.length || /^=== /.test(lines[k])) {
        if (k > start) CheckFile(name ? `${file} [${name}]` : file, lines.slice(start, k), start + 1);
        if (k < lines.length) name = lines[k].slice(4).trim();
        start = k + 1;
      }
    }
  }
  const notes = [...used].map(([name, count]) => `${name} ${count}`).join(', ');
  console.log(`grammar check: ${batchCount} batches, ${failures} problems` + (notes ? ` (allowances used: ${notes})` : ''));
  return failures ? 1 : 0;
}

process.exitCode = Main(process.argv.slice(2));

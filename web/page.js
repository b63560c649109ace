// The page: the description held as bytes, checked by the WebAssembly core on every change,
// and rendered here. Nothing is fetched or sent; downloads are made from memory.

const SHOWN_NAME = 'README.PDR';
const RULER_COLUMNS = 75;
const ANNOUNCE_DELAY_MS = 600;
const MIN_EDITOR_ROWS = 20;
const CRLF = Uint8Array.of(13, 10);
const utf8 = new TextDecoder('utf-8', { fatal: true });
const encoder = new TextEncoder();

const $ = (id) => document.getElementById(id);

// Bytes that are not UTF-8 are shown one character per byte; what is shown never becomes the
// file's bytes unless the author edits that line.
function shownText(bytes) {
  try {
    return utf8.decode(bytes);
  } catch {
    return Array.from(bytes, (b) => String.fromCharCode(b)).join('');
  }
}

// The file split at its line ends (CR LF, a lone LF, a lone CR), each line keeping its bytes.
function splitLines(bytes) {
  const lines = [];
  let start = 0;
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] !== 10 && bytes[i] !== 13) continue;
    const endLength = bytes[i] === 13 && bytes[i + 1] === 10 ? 2 : 1;
    lines.push({ body: bytes.subarray(start, i), end: bytes.subarray(i, i + endLength) });
    i += endLength - 1;
    start = i + 1;
  }
  lines.push({ body: bytes.subarray(start), end: new Uint8Array(0) });
  return lines.map((line) => ({ ...line, text: shownText(line.body) }));
}

function joinLines(lines) {
  const size = lines.reduce((sum, line) => sum + line.body.length + line.end.length, 0);
  const out = new Uint8Array(size);
  let at = 0;
  for (const line of lines) {
    out.set(line.body, at);
    at += line.body.length;
    out.set(line.end, at);
    at += line.end.length;
  }
  return out;
}

// The edited text made bytes: the lines before and after the change keep their own bytes,
// the changed ones are UTF-8 with CR LF (the file's last line keeps having none).
function editedLines(old, text) {
  const texts = text.split('\n');
  let head = 0;
  while (head < old.length && head < texts.length && old[head].text === texts[head]) ++head;
  let tail = 0;
  while (tail < old.length - head && tail < texts.length - head &&
         old[old.length - 1 - tail].text === texts[texts.length - 1 - tail]) ++tail;
  const changed = texts.slice(head, texts.length - tail).map((lineText, n, all) => {
    const last = tail === 0 && n === all.length - 1;
    return { body: encoder.encode(lineText), end: last ? new Uint8Array(0) : CRLF, text: lineText };
  });
  return [...old.slice(0, head), ...changed, ...old.slice(old.length - tail)];
}

function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// "....+....1....+....2" up to the last column a line may use.
function rulerText() {
  let text = '';
  for (let column = 1; column <= RULER_COLUMNS; ++column) {
    text += column % 10 === 0 ? String((column / 10) % 10) : column % 5 === 0 ? '+' : '.';
  }
  return text;
}

class Page {
  constructor(core) {
    this.core = core;
    this.lines = splitLines(new Uint8Array(0));
    this.result = null;
    this.announceTimer = 0;
  }

  bytes() {
    return joinLines(this.lines);
  }

  load(bytes) {
    this.lines = splitLines(new Uint8Array(bytes));
    $('editor').value = this.lines.map((line) => line.text).join('\n');
    $('diff').textContent = '';
    $('fix-notes').textContent = '';
    $('reverify-result').textContent = '';
    this.check();
  }

  edited() {
    this.lines = editedLines(this.lines, $('editor').value);
    this.check();
  }

  check() {
    const bytes = this.bytes();
    const lint = this.core.lint(bytes);
    const run = this.core.check(bytes, '');
    const findings = lint.findingsJson.split('\n').filter((line) => line !== '');
    this.result = { bytes, lint, run, findings };
    this.showFindings(findings.slice(0, -1));
    $('closing').textContent = lint.closingLine;
    $('console').textContent = shownText(run.output).replaceAll('\r\n', '\n');
    const stampable = run.verificationId !== '' && run.stampedNow;
    $('download-stamped').disabled = !stampable;
    $('verification-id').textContent = run.verificationId || 'none';
    this.showGutter();
    this.showPosition();
    this.announce(lint.closingLine);
  }

  showFindings(findings) {
    const list = $('findings');
    list.replaceChildren();
    const byLine = new Map();
    for (const json of findings) {
      const finding = JSON.parse(json);
      const item = element('li');
      item.dataset.finding = json;
      const place = finding.line === null ? '' : `line ${finding.line}` +
        (finding.column === null ? '' : `, column ${finding.column}`);
      item.append(element('span', finding.severity, `${finding.severity}`), ' ',
                  element('span', 'place', place ? `${place}: ` : ''),
                  element('span', 'message', finding.message), ' ',
                  element('code', 'code', `[${finding.code}]`));
      if (finding.notes.length > 0) {
        const notes = element('ul', 'notes');
        for (const note of finding.notes) notes.append(element('li', '', note));
        item.append(notes);
      }
      item.append(this.explanation(finding.code));
      list.append(item);
      if (finding.line !== null) {
        if (!byLine.has(finding.line)) byLine.set(finding.line, []);
        byLine.get(finding.line).push(finding);
      }
    }
    this.showMarked(byLine);
  }

  // The code's --explain text, made when it is opened.
  explanation(code) {
    const details = element('details');
    details.append(element('summary', '', `Explain ${code}`));
    const text = element('pre');
    details.append(text);
    details.addEventListener('toggle', () => {
      if (details.open && text.textContent === '') text.textContent = this.core.explain(code);
    });
    return details;
  }

  showMarked(byLine) {
    const marked = $('marked');
    marked.replaceChildren();
    const width = String(this.lines.length).length;
    this.lines.forEach((line, index) => {
      const number = index + 1;
      marked.append(element('span', 'number', `${String(number).padStart(width)}  `));
      const findings = byLine.get(number) ?? [];
      const column = findings.find((f) => f.column !== null)?.column;
      if (column === undefined) {
        marked.append(line.text);
      } else {
        const at = shownText(line.body.subarray(0, column - 1)).length;
        marked.append(line.text.slice(0, at),
                      element('mark', '', line.text.slice(at, at + 1) || ' '),
                      line.text.slice(at + 1));
      }
      marked.append('\n');
      for (const finding of findings) {
        marked.append(element('span', 'flag',
          `${' '.repeat(width + 2)}^ ${finding.severity}: ${finding.message} [${finding.code}]\n`));
      }
    });
  }

  // The editing area as tall and as wide as the text, so that it scrolls with its line numbers.
  showGutter() {
    const numbers = this.lines.map((_, index) => String(index + 1));
    $('gutter').textContent = numbers.join('\n');
    const editor = $('editor');
    editor.rows = Math.max(this.lines.length, MIN_EDITOR_ROWS);
    const longest = this.lines.reduce((most, line) => Math.max(most, line.text.length), 0);
    editor.style.minWidth = `${Math.max(longest, RULER_COLUMNS) + 2}ch`;
    $('ruler').parentElement.style.paddingLeft = `${$('gutter').offsetWidth + 4}px`;
  }

  // The file's lines: the empty rest after the last line end is none.
  lineCount() {
    const last = this.lines.at(-1);
    const open = last.body.length > 0 || this.lines.length === 1;
    return open ? this.lines.length : this.lines.length - 1;
  }

  showPosition() {
    const editor = $('editor');
    const before = editor.value.slice(0, editor.selectionStart).split('\n');
    const count = this.lineCount();
    $('position').textContent = `Line ${before.length}, column ${before[before.length - 1].length + 1}; ` +
      `${count} ${count === 1 ? 'line' : 'lines'}`;
  }

  // The live region hears the closing line once typing pauses, not at every key.
  announce(text) {
    clearTimeout(this.announceTimer);
    this.announceTimer = setTimeout(() => { $('announce').textContent = text; }, ANNOUNCE_DELAY_MS);
  }

  fixed() {
    return this.core.fix(this.bytes());
  }

  applyFixes() {
    const before = this.bytes();
    const fix = this.core.fix(before);
    this.load(fix.bytes);
    $('fix-notes').textContent = fix.notes.length ? fix.notes.join('; ') : 'Nothing to fix.';
    $('diff').textContent = shownText(fix.diff);
  }

  stamped() {
    return this.result.run.stampedNow ? this.result.run.file : null;
  }

  reverify() {
    const run = this.core.check(this.bytes(), 'V');
    $('reverify-result').textContent = shownText(run.output).replaceAll('\r\n', '\n');
    return run;
  }
}

function readFile(page, file) {
  file.arrayBuffer().then((buffer) => {
    page.load(new Uint8Array(buffer));
    $('status').textContent = `Checked ${file.name} (${buffer.byteLength} bytes).`;
  });
}

function wire(page) {
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const file = event.dataTransfer.files[0];
    if (file) readFile(page, file);
  });
  $('choose').addEventListener('change', (event) => {
    const file = event.target.files[0];
    if (file) readFile(page, file);
    event.target.value = '';
  });
  $('template').addEventListener('click', () => {
    page.load(page.core.template());
    $('status').textContent = 'Started from the template.';
  });
  $('editor').addEventListener('input', () => page.edited());
  for (const type of ['keyup', 'click', 'select']) {
    $('editor').addEventListener(type, () => page.showPosition());
  }
  $('apply-fixes').addEventListener('click', () => page.applyFixes());
  $('download-fixed').addEventListener('click', () => download(page.fixed().bytes, SHOWN_NAME));
  $('download-stamped').addEventListener('click', () => {
    const stamped = page.stamped();
    if (stamped) download(stamped, SHOWN_NAME);
  });
  $('reverify').addEventListener('click', () => page.reverify());
}

// What the browser tests and the benchmark ask of the page, through the same functions the
// buttons use.
function testHooks(page) {
  return {
    load: (bytes) => page.load(Uint8Array.from(bytes)),
    bytes: () => Array.from(page.bytes()),
    findings: () => Array.from($('findings').children, (item) => item.dataset.finding),
    summary: () => page.result.findings.at(-1),
    closingLine: () => $('closing').textContent,
    consoleBytes: () => Array.from(page.result.run.output),
    consoleShown: () => $('console').textContent,
    fixedBytes: () => Array.from(page.fixed().bytes),
    stampedBytes: () => { const s = page.stamped(); return s ? Array.from(s) : null; },
    verificationId: () => $('verification-id').textContent,
    reverify: () => shownText(page.reverify().output),
    timeChecks: (bytes, count) => {
      const input = Uint8Array.from(bytes);
      const start = performance.now();
      for (let n = 0; n < count; ++n) page.core.lint(input);
      return (performance.now() - start) / count;
    },
    timeKeystrokes: (count) => {
      const editor = $('editor');
      const start = performance.now();
      for (let n = 0; n < count; ++n) {
        editor.setRangeText(n % 2 ? '' : 'x', 10, n % 2 ? 11 : 10, 'end');
        editor.dispatchEvent(new Event('input'));
      }
      return (performance.now() - start) / count;
    },
  };
}

async function start() {
  $('ruler').textContent = rulerText();
  const core = await globalThis.createPdrchkCore();
  const page = new Page(core);
  wire(page);
  page.load(new Uint8Array(0));
  globalThis.pdrchkPage = testHooks(page);
  $('status').textContent = 'Ready: drop a file, choose one, paste text or start from the template.';
  document.body.dataset.ready = 'true';
}

start();

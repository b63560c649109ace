// The page in Chromium, served from a local port and as the one file opened from disk, against
// the native programs on the same bytes: examples/README.PDR dropped and stamped, 200 generated
// and mutated descriptions (findings, pdrchk.exe's console text, the fixed and the stamped
// file), typing that keeps the bytes, labels on every control, no request but the page's own
// files, the main path by keyboard alone, and screenshots of a faulty file kept under the build
// tree.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, openPage, options, PAGE_FILES, serve } from './browser.mjs';

const args = options(process.argv);
const pdrlint = path.join(args.native, 'src', 'pdrlint');
const pdrchk = path.join(args.native, 'src', 'pdrchk.exe');
const makeCases = path.join(args.native, 'tests', 'web', 'make_web_cases');
const STAMPS_THE_EXAMPLE = 'README.PDR: passes; pdrchk.exe will stamp it';

let passed = 0;
let failed = 0;
function check(ok, what) {
  if (ok) ++passed;
  else {
    ++failed;
    console.log(`FAIL: ${what}`);
  }
}
// As the page shows bytes: UTF-8 when they are, else one character per byte.
function shownText(bytes) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return Buffer.from(bytes).toString('latin1');
  }
}
const same = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'pdrchk-web-'));
fs.mkdirSync(args.artifacts, { recursive: true });

// What the native programs make of `bytes`, each in a folder of its own that holds only it.
function native(bytes, name) {
  const lint = spawnSync(pdrlint, ['--format=json', '-'], { input: bytes });
  const lines = lint.stdout.toString('utf8').split('\n').filter((line) => line !== '')
    .map((line) => line.replaceAll('"file":"<stdin>"', '"file":"README.PDR"'));
  const checked = path.join(scratch, name, 'check');
  fs.mkdirSync(checked, { recursive: true });
  fs.writeFileSync(path.join(checked, 'README.PDR'), bytes);
  const console = execFileSync(pdrchk, [], { cwd: checked });
  const after = fs.readFileSync(path.join(checked, 'README.PDR'));
  const reverified = execFileSync(pdrchk, ['V'], { cwd: checked });
  const fixedFolder = path.join(scratch, name, 'fix');
  fs.mkdirSync(fixedFolder, { recursive: true });
  fs.writeFileSync(path.join(fixedFolder, 'README.PDR'), bytes);
  spawnSync(pdrlint, ['--fix', 'README.PDR'], { cwd: fixedFolder });
  return {
    findings: lines.slice(0, -1),
    summary: lines.at(-1),
    console,
    reverified,
    stamped: same(after, bytes) ? null : after,
    fixed: fs.readFileSync(path.join(fixedFolder, 'README.PDR')),
  };
}

async function waitForDownload(folder, name) {
  const file = path.join(folder, name);
  for (let tries = 0; tries < 100; ++tries) {
    if (fs.existsSync(file)) return fs.readFileSync(file);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return null;
}

async function dropFile(page, bytes) {
  await page.evaluate((data) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(data)], 'README.PDR'));
    document.getElementById('drop').dispatchEvent(
      new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, Array.from(bytes));
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Checked'));
}

async function theExampleStamps(page, downloads, label, example, expected) {
  await dropFile(page, example);
  check((await page.$$eval('#findings li', (items) => items.length)) === 0, `${label}: no finding on the example`);
  check((await page.$eval('#closing', (node) => node.textContent)) === STAMPS_THE_EXAMPLE,
        `${label}: closing line says it will be stamped`);
  await page.waitForFunction((text) => document.getElementById('announce').textContent === text, {}, STAMPS_THE_EXAMPLE);
  check(true, `${label}: the live region announces the closing line`);
  await page.click('#download-stamped');
  const stamped = await waitForDownload(downloads, 'README.PDR');
  check(stamped !== null && same(stamped, expected.stamped), `${label}: stamped download equals pdrchk.exe's file`);
  fs.rmSync(path.join(downloads, 'README.PDR'), { force: true });
  await page.evaluate((data) => globalThis.pdrchkPage.load(data), Array.from(expected.stamped));
  const reverified = await page.evaluate(() => globalThis.pdrchkPage.reverify());
  check(reverified === shownText(expected.reverified), `${label}: re-verification shows pdrchk.exe V's output`);
}

// Typing mends the faulty file: the typed line gets CR LF, every other line keeps its bytes,
// so the text is the example's again, byte for byte; a typed letter beyond ASCII is UTF-8.
async function typingKeepsTheBytes(page, label, faulty, example, typed) {
  await page.evaluate((data) => globalThis.pdrchkPage.load(data), Array.from(faulty));
  await page.focus('#editor');
  await page.evaluate(() => {
    const editor = document.getElementById('editor');
    const at = editor.value.indexOf(':VERSION:') + ':VERSION:'.length;
    editor.setSelectionRange(at, at);
  });
  await page.keyboard.type(typed);
  const bytes = Buffer.from(await page.evaluate(() => globalThis.pdrchkPage.bytes()));
  check(same(bytes, example), `${label}: typing the missing version gives the example's bytes`);
  check((await page.$$eval('#findings li', (items) => items.length)) === 0, `${label}: and no finding`);
  await page.keyboard.type('\u00e9');
  const accented = Buffer.from(await page.evaluate(() => globalThis.pdrchkPage.bytes()));
  check(accented.indexOf(Buffer.from(`:VERSION:${typed}\u00e9\r\n`, 'utf8')) !== -1,
        `${label}: a typed letter beyond ASCII is stored as UTF-8 in a CR LF line`);
  const codes = (await page.evaluate(() => globalThis.pdrchkPage.findings())).map((f) => JSON.parse(f).code);
  check(codes.includes('PDR506'), `${label}: and pdrlint's warning of it is shown (${codes})`);
}

async function casesAgree(page, label, cases) {
  for (const { name, bytes, expected } of cases) {
    await page.evaluate((data) => globalThis.pdrchkPage.load(data), Array.from(bytes));
    const shown = await page.evaluate(() => {
      const hooks = globalThis.pdrchkPage;
      return { findings: hooks.findings(), summary: hooks.summary(), console: hooks.consoleBytes(),
               consoleShown: hooks.consoleShown(), fixed: hooks.fixedBytes(), stamped: hooks.stampedBytes() };
    });
    check(JSON.stringify(shown.findings) === JSON.stringify(expected.findings), `${label} ${name}: findings`);
    check(shown.summary === expected.summary, `${label} ${name}: summary`);
    check(same(shown.console, expected.console), `${label} ${name}: pdrchk.exe's standard output`);
    check(shown.consoleShown === shownText(expected.console).replaceAll('\r\n', '\n'),
          `${label} ${name}: the console panel shows it`);
    check(same(shown.fixed, expected.fixed), `${label} ${name}: fixed file equals pdrlint --fix's`);
    check(expected.stamped === null ? shown.stamped === null : shown.stamped !== null && same(shown.stamped, expected.stamped),
          `${label} ${name}: stamped file equals pdrchk.exe's`);
  }
}

// Tab to the control `id` from where the focus is; false when it is not reached.
async function tabTo(page, id) {
  for (let presses = 0; presses < 40; ++presses) {
    await page.keyboard.press('Tab');
    if (await page.evaluate((wanted) => document.activeElement?.id === wanted, id)) return true;
  }
  return false;
}

async function keyboardPath(page, downloads, label, examplePath, expected) {
  check(await tabTo(page, 'choose'), `${label}: the file chooser is reached by Tab`);
  const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 5000 }), page.keyboard.press('Space')]);
  await chooser.accept([examplePath]);
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Checked'));
  check(await tabTo(page, 'apply-fixes'), `${label}: the safe fixes are reached by Tab`);
  await page.keyboard.press('Enter');
  check((await page.$eval('#fix-notes', (node) => node.textContent)) === 'Nothing to fix.',
        `${label}: applied by keyboard, they find nothing to fix in the example`);
  check(await tabTo(page, 'download-stamped'), `${label}: the stamped download is reached by Tab`);
  await page.keyboard.press('Enter');
  const stamped = await waitForDownload(downloads, 'README.PDR');
  check(stamped !== null && same(stamped, expected.stamped), `${label}: stamped by keyboard equals pdrchk.exe's file`);
  fs.rmSync(path.join(downloads, 'README.PDR'), { force: true });
  await page.focus('#findings');
  check(await tabTo(page, 'reverify'), `${label}: re-verify is reached by Tab`);
}

async function screenshots(page, faulty) {
  await page.evaluate((data) => globalThis.pdrchkPage.load(data), Array.from(faulty));
  await page.evaluate(() => document.querySelector('#findings details')?.setAttribute('open', ''));
  await page.screenshot({ path: path.join(args.artifacts, 'page-faulty.png'), fullPage: true });
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  await page.setViewport({ width: 360, height: 800 });
  await page.screenshot({ path: path.join(args.artifacts, 'page-faulty-dark-narrow.png'), fullPage: true });
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  check(overflow <= 1, 'a narrow window needs no sideways scrolling');
}

async function main() {
  const example = fs.readFileSync(args.example);
  const exampleExpected = native(example, 'example');
  const casesFolder = path.join(scratch, 'cases');
  fs.mkdirSync(casesFolder);
  execFileSync(makeCases, [casesFolder]);
  const cases = fs.readdirSync(casesFolder).filter((name) => /^\d+\.PDR$/.test(name)).sort()
    .map((name) => {
      const bytes = fs.readFileSync(path.join(casesFolder, name));
      return { name, bytes, expected: native(bytes, name) };
    });
  check(cases.length === 200, 'two hundred descriptions to compare');
  check(cases.some((c) => c.expected.stamped !== null), 'some of them pass and are stamped');
  const typedVersion = example.toString('latin1').match(/:VERSION:([^\r]*)/)[1];
  const faulty = Buffer.from(example.toString('latin1').replace(/(:VERSION:)[^\r]*/, '$1'), 'latin1');

  const { server, origin } = await serve(args.page);
  const browser = await launch(args.chromium, path.join(scratch, 'profile'));
  try {
    const served = path.join(scratch, 'downloads-served');
    fs.mkdirSync(served);
    const own = (address) => PAGE_FILES.some((name) => address === `${origin}/${name}`) || address === `${origin}/` ||
      address.startsWith('blob:') || address.startsWith('data:');
    const web = await openPage(browser, `${origin}/`, own, served);
    const unlabelled = await web.page.evaluate(() => Array.from(
      document.querySelectorAll('button, input, textarea, select, summary'),
      (control) => control.labels?.length || control.getAttribute('aria-label') || control.textContent.trim()
        ? null : control.id || control.tagName).filter((name) => name !== null));
    check(unlabelled.length === 0, `served: every control has a label (${unlabelled})`);
    await web.page.click('#template');
    const template = Buffer.from(await web.page.evaluate(() => globalThis.pdrchkPage.bytes()));
    check(same(template, fs.readFileSync(path.join(path.dirname(args.example), 'TEMPLATE.PDR'))),
          'served: the template it starts from is examples/TEMPLATE.PDR');
    await theExampleStamps(web.page, served, 'served', example, exampleExpected);
    await typingKeepsTheBytes(web.page, 'served', faulty, example, typedVersion);
    await casesAgree(web.page, 'served', cases);
    await screenshots(web.page, faulty);
    check(web.refused.length === 0, `served: no request but the page's own files (${web.refused.join(' ')})`);
    check(PAGE_FILES.every((name) => web.requests.includes(`${origin}/${name}`) || name === 'index.html'),
          'served: the page loaded its own files');
    check(web.errors.length === 0, `served: no error in the console (${web.errors.join(' | ')})`);

    const single = path.join(args.page, 'pdrchk-page.html');
    const fileUrl = `file://${single}`;
    const disk = path.join(scratch, 'downloads-disk');
    fs.mkdirSync(disk);
    const one = await openPage(browser, fileUrl,
      (address) => address === fileUrl || address.startsWith('blob:') || address.startsWith('data:'), disk);
    await theExampleStamps(one.page, disk, 'single file', example, exampleExpected);
    await casesAgree(one.page, 'single file', cases);
    await one.page.reload();
    await one.page.waitForSelector('body[data-ready="true"]');
    await keyboardPath(one.page, disk, 'single file', args.example, exampleExpected);
    check(one.refused.length === 0, `single file: no request but the file itself (${one.refused.join(' ')})`);
    check(one.errors.length === 0, `single file: no error in the console (${one.errors.join(' | ')})`);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log(`web_page: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack}`);
  process.exit(1);
});

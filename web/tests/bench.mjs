// The page's own times in Chromium, as JSON on standard output: one check of a description
// (performance.now() over 1,000 checks) and one keystroke's re-check in the editing area; and
// the sizes of the served files gzipped and of the single file.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, openPage, options, PAGE_FILES, serve } from './browser.mjs';

const CHECKS = 1000;
const KEYSTROKES = 200;

const args = options(process.argv);
const bytes = fs.readFileSync(args.input);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pdrchk-web-bench-'));
const { server, origin } = await serve(args.page);
const browser = await launch(args.chromium, profile);
try {
  const { page } = await openPage(browser, `${origin}/`, () => true, null);
  await page.evaluate((data) => globalThis.pdrchkPage.load(data), Array.from(bytes));
  const checkMs = await page.evaluate((data, count) => globalThis.pdrchkPage.timeChecks(data, count),
                                      Array.from(bytes), CHECKS);
  const keystrokeMs = await page.evaluate((count) => globalThis.pdrchkPage.timeKeystrokes(count), KEYSTROKES);
  const gzipped = PAGE_FILES.reduce((sum, name) =>
    sum + zlib.gzipSync(fs.readFileSync(path.join(args.page, name)), { level: 9 }).length, 0);
  const single = fs.statSync(path.join(args.page, 'pdrchk-page.html')).size;
  console.log(JSON.stringify({ checkMs, keystrokeMs, gzipped, single }));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

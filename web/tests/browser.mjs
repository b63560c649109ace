// What the browser tests and the benchmark share: the page served from a local port, Debian's
// Chromium started headless through puppeteer-core, and every request the page makes counted.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const PAGE_FILES = ['index.html', 'page.css', 'page.js', 'pdrchk-core.js'];
const TYPES = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript' };

// Serves the page's own files from `folder` on 127.0.0.1 and nothing else.
export async function serve(folder) {
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://localhost').pathname.slice(1) || 'index.html';
    if (!PAGE_FILES.includes(name)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(name)] });
    response.end(fs.readFileSync(path.join(folder, name)));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

export function options(argv) {
  const out = {};
  for (let i = 2; i < argv.length; i += 2) out[argv[i].replace(/^--/, '')] = argv[i + 1];
  return out;
}

// Chromium, headless, with an empty profile and nothing of its own going out; --no-sandbox only
// where it must run as root.
export async function launch(executablePath, profile) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath, headless: true, args });
}

// A new tab whose requests are all recorded; any request but the page's own files (and the
// data: and blob: addresses it makes itself) is refused.
export async function openPage(browser, url, allowed, downloads) {
  const page = await browser.newPage();
  const requests = [];
  const refused = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const address = request.url();
    requests.push(address);
    if (allowed(address)) request.continue();
    else {
      refused.push(address);
      request.abort();
    }
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  if (downloads) {
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  }
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  return { page, requests, refused, errors };
}

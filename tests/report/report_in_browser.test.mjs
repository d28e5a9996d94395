// A report as its reader sees it: velatone-render writes a suite, hears it
// with its own receiver and with one that drops a key, and the pages open in
// Debian's Chromium, headless, with the network switched off. Each must load
// without a console error, draw its charts with a point for each value of
// each sweep, name a point's file in its tooltip, and show the planted
// contradiction in its list and as a red point. Screenshots go to
// $VELATONE_REPORT_SCREENSHOTS.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const renderer = process.env.VELATONE_RENDER;
const packages = process.env.VELATONE_REPORT_PACKAGES;
const receivers = process.env.VELATONE_RECEIVERS;
const screenshots = process.env.VELATONE_REPORT_SCREENSHOTS;
const browserPath = process.env.VELATONE_CHROMIUM || '/usr/bin/chromium';
const red = '#d62728';

const { chromium } = createRequire(path.join(packages, 'package.json'))('playwright-core');

let work, browser;
const pages = {};

function render (args, expectedStatus = 0) {
    const run = spawnSync(renderer, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
    assert.equal(run.status, expectedStatus, `velatone-render ${args.join(' ')}\n${run.stdout}\n${run.stderr}`);
    return run.stdout;
}

const resultsOf = folder => JSON.parse(fs.readFileSync(path.join(folder, 'results.json'), 'utf8'));

/** How many points each sweep's chart should draw: one per codec and value of its property. */
function pointsPerProperty (results) {
    const points = {};
    for (const r of results.results) {
        if (r.property === 'reference')
            continue;
        (points[r.property] ??= new Set()).add(r.codec + ' ' + r.value);
    }
    return Object.fromEntries(Object.entries(points).map(([p, s]) => [p, s.size]));
}

/** Opens a report offline; every request that is not for a file is refused and noted. */
async function open (folder, name) {
    const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
    await context.setOffline(true);
    const refused = [];
    await context.route('**/*', route => {
        const url = route.request().url();
        if (url.startsWith('file:'))
            return route.continue();
        refused.push(url);
        return route.abort();
    });
    const page = await context.newPage();
    const errors = [];
    page.on('console', message => { if (message.type() === 'error') errors.push(message.text()); });
    page.on('pageerror', error => errors.push(error.message));
    await page.goto(pathToFileURL(path.join(folder, 'index.html')).href);
    await page.waitForFunction(() => document.body.dataset.charts !== undefined, null, { timeout: 120000 });
    const shot = path.join(screenshots, name + '.png');
    await page.screenshot({ path: shot, fullPage: true });
    return { page, context, errors, refused, state: await page.evaluate(() => document.body.dataset.charts) };
}

/** Per chart, how many points it draws and how many of them in red. */
const pointsDrawn = page => page.evaluate(red => Object.fromEntries([...document.querySelectorAll('[data-chart]')].map(chart => {
    const points = [...chart.querySelectorAll('g[class*="points_"] path')];
    return [chart.dataset.chart, { points: points.length, red: points.filter(p => p.getAttribute('fill') === red).length }];
})), red);

before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'velatone-report-browser-'));
    fs.mkdirSync(screenshots, { recursive: true });
    const suite = path.join(work, 'q24');
    render(['--suite', 'q24', '-o', suite]);
    render(['--evaluate', suite, '--receiver', 'own', '--report', path.join(work, 'own')]);

    // The clean line's reference and the twist that multimon-ng hears whole,
    // heard by a receiver built on it that drops the first 5.
    const small = path.join(work, 'small');
    const manifest = JSON.parse(fs.readFileSync(path.join(suite, 'manifest.json'), 'utf8'));
    manifest.files = manifest.files.filter(f => f.codec === 'none' && (f.property === 'reference' || (f.property === 'twist' && Math.abs(f.value) <= 4)));
    for (const f of manifest.files) {
        fs.mkdirSync(path.dirname(path.join(small, f.file)), { recursive: true });
        fs.copyFileSync(path.join(suite, f.file), path.join(small, f.file));
    }
    fs.writeFileSync(path.join(small, 'manifest.json'), JSON.stringify(manifest));
    render(['--evaluate', small, '--receiver', 'cmd:' + path.join(receivers, 'drops-a-five.sh'), '--report', path.join(work, 'five')], 5);
    render(['--report', path.join(work, 'both'), '--compare', path.join(work, 'own', 'results.json'), path.join(work, 'five', 'results.json')]);

    // MF R1's suite heard by spandsp's Bell MF receiver, which contradicts some verdicts.
    const r1 = path.join(work, 'r1');
    render(['--suite', 'r1', '-o', r1]);
    render(['--evaluate', r1, '--receiver', 'spandsp', '--report', path.join(work, 'r1-spandsp')], 5);

    browser = await chromium.launch({
        executablePath: browserPath,
        args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
    });
    for (const name of ['own', 'five', 'both'])
        pages[name] = await open(path.join(work, name), 'q24-' + name);
    pages['r1-spandsp'] = await open(path.join(work, 'r1-spandsp'), 'r1-spandsp');
});

after(async () => {
    await browser?.close();
    if (work)
        fs.rmSync(work, { recursive: true, force: true });
});

test('each page loads offline with no console error and asks for nothing beyond its folder', () => {
    for (const [name, opened] of Object.entries(pages)) {
        assert.equal(opened.state, 'ready', `${name}: ${opened.errors.join('\n')}`);
        assert.deepEqual(opened.errors, [], name);
        assert.deepEqual(opened.refused, [], name);
    }
});

test('the own receiver\'s page draws a chart per property with a point per codec and value, none red', async () => {
    const expected = pointsPerProperty(resultsOf(path.join(work, 'own')));
    const drawn = await pointsDrawn(pages.own.page);
    assert.deepEqual(Object.keys(drawn).sort(), Object.keys(expected).map(p => 'sweep-' + p).sort());
    for (const [property, count] of Object.entries(expected)) {
        assert.equal(drawn['sweep-' + property].points, count, property);
        assert.equal(drawn['sweep-' + property].red, 0, property);
    }
    const summary = await pages.own.page.textContent('#summary');
    assert.match(summary, /own/);
    assert.match(summary, /644/);
});

test('a point\'s tooltip names its file and what was heard', async () => {
    const { page } = pages.own;
    const files = resultsOf(path.join(work, 'own')).results.filter(r => r.property === 'offset-low').map(r => r.file);
    // The last point is drawn last, over any other at its value.
    const point = page.locator('[data-chart="sweep-offset-low"] g[class*="points_"] path').last();
    await point.hover();
    const tooltip = page.locator('#vg-tooltip-element');
    await tooltip.waitFor({ state: 'visible' });
    const text = await tooltip.textContent();
    assert.ok(files.some(f => text.includes(f)), text);
    assert.match(text, /heard/);
});

test('the planted contradiction is listed with its key missing and drawn red', async () => {
    const results = resultsOf(path.join(work, 'five'));
    const contradicting = results.results.filter(r => r.contradicts);
    assert.ok(contradicting.length > 0);
    const { page } = pages.five;
    const listed = await page.$$eval('#contradictions li[data-file]', items => items.map(i => [i.dataset.file, i.textContent]));
    assert.deepEqual(listed.map(([file]) => file).sort(), contradicting.map(r => r.file).sort());
    for (const [file, text] of listed)
        assert.match(text, /missing 5/, file);
    const drawn = await pointsDrawn(page);
    const twist = contradicting.filter(r => r.property === 'twist').length;
    assert.equal(drawn['sweep-twist'].red, twist);
    assert.equal(drawn['sweep-twist'].points, pointsPerProperty(results).twist);
});

test('two receivers side by side: a panel per codec, a line per receiver', async () => {
    const own = pointsPerProperty(resultsOf(path.join(work, 'own')));
    const five = pointsPerProperty(resultsOf(path.join(work, 'five')));
    const drawn = await pointsDrawn(pages.both.page);
    assert.equal(drawn['sweep-twist'].points, own.twist + five.twist);
    assert.equal(drawn['sweep-offset-low'].points, own['offset-low']);
    const rows = await pages.both.page.$$eval('#summary tr[data-receiver]', r => r.map(x => x.dataset.receiver));
    assert.deepEqual(rows, ['own', 'drops-a-five.sh']);
});

test('--report-images draws each chart of the page as a file: the same points in SVG, a picture in PNG', async () => {
    const folder = path.join(work, 'both');
    const charts = await pointsDrawn(pages.both.page);
    const args = ['--report', folder, '--compare', path.join(work, 'own', 'results.json'), path.join(work, 'five', 'results.json'), '--report-images'];
    const images = path.join(folder, 'images');

    render([...args, 'svg']);
    const svgs = fs.readdirSync(images).filter(f => f.endsWith('.svg')).sort();
    assert.deepEqual(svgs, Object.keys(charts).map(id => id + '.svg').sort());
    const twist = fs.readFileSync(path.join(images, 'sweep-twist.svg'), 'utf8');
    assert.match(twist, /^<svg[\s>]/);
    // The twist chart's points, the planted contradictions red among them, as the page draws them.
    const points = twist.match(/<g class="mark-symbol role-mark[^"]*points_[^"]*"[^>]*>(.*?)<\/g>/gs) ?? [];
    const paths = points.join('').match(/<path [^>]*>/g) ?? [];
    assert.equal(paths.length, charts['sweep-twist'].points);
    assert.ok(charts['sweep-twist'].red > 0);
    assert.equal(paths.filter(p => p.includes(`fill="${red}"`)).length, charts['sweep-twist'].red);

    render([...args, 'png']);
    for (const id of Object.keys(charts)) {
        const png = fs.readFileSync(path.join(images, id + '.png'));
        assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], id);
        // IHDR: the width and the height, drawn at twice the page's pixels.
        assert.ok(png.readUInt32BE(16) > 400 && png.readUInt32BE(20) > 200, `${id}: ${png.readUInt32BE(16)} x ${png.readUInt32BE(20)}`);
    }
    assert.equal(fs.readdirSync(images).filter(f => f.endsWith('.part')).length, 0);
});

test('an MF R1 suite\'s page draws each sweep with a point per codec and value, each contradiction red', async () => {
    const results = resultsOf(path.join(work, 'r1-spandsp'));
    const expected = pointsPerProperty(results);
    const drawn = await pointsDrawn(pages['r1-spandsp'].page);
    assert.deepEqual(Object.keys(drawn).sort(), Object.keys(expected).map(p => 'sweep-' + p).sort());
    for (const [property, count] of Object.entries(expected)) {
        assert.equal(drawn['sweep-' + property].points, count, property);
        assert.equal(drawn['sweep-' + property].red, results.results.filter(r => r.property === property && r.contradicts).length, property);
    }
    assert.ok(results.contradictions > 0);
});

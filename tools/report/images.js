// Writes each chart of a report's page as a file of its own, for documents:
// the page is opened in Chromium, headless and offline, and each chart's
// Vega view draws itself as SVG or PNG there, exactly as the page shows it.
// velatone-render carries this script inside itself and runs it with Node:
//   node -e SCRIPT PLAYWRIGHT BROWSER FOLDER FORMAT
// It prints a line per file written and, when it fails, one line that starts
// with "error: ", and exits with 1.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const [playwright, browserPath, folder, format] = process.argv.slice(1);
const pixelRatio = 2; // PNGs sharp enough to print

/** A chart's name as a file's: what is not a letter, digit, dot, dash or underscore becomes _. */
const fileNameOf = id => id.replace(/[^A-Za-z0-9._-]/g, '_') + '.' + format;

/** Written whole or not at all: a reader never sees half a chart. */
function writeWhole (file, data) {
    const pending = file + '.part';
    fs.writeFileSync(pending, data);
    fs.renameSync(pending, file);
}

async function main () {
    const { chromium } = require(playwright);
    const browser = await chromium.launch({
        executablePath: browserPath,
        args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
    });
    try {
        const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
        await context.setOffline(true);
        const page = await context.newPage();
        await page.goto(pathToFileURL(path.join(folder, 'index.html')).href);
        await page.waitForFunction(() => document.body.dataset.charts !== undefined, null, { timeout: 120000 });
        const state = await page.evaluate(() => document.body.dataset.charts);
        if (state !== 'ready')
            throw new Error('the page could not draw its charts');

        const images = await page.evaluate(async ({ format, pixelRatio }) => {
            const drawn = {};
            for (const [id, view] of Object.entries(window.velatoneReport.views))
                drawn[id] = format === 'svg' ? await view.toSVG() : await view.toImageURL('png', pixelRatio);
            return drawn;
        }, { format, pixelRatio });

        const target = path.join(folder, 'images');
        fs.mkdirSync(target, { recursive: true });
        const written = new Set();
        for (const id of Object.keys(images).sort()) {
            const file = path.join(target, fileNameOf(id));
            const image = images[id];
            writeWhole(file, format === 'svg' ? image : Buffer.from(image.slice(image.indexOf(',') + 1), 'base64'));
            written.add(path.basename(file));
            console.log('image: ' + file);
        }
        // Charts of an earlier report in the same folder would pass for this one's.
        for (const name of fs.readdirSync(target))
            if (name.endsWith('.' + format) && !written.has(name))
                fs.rmSync(path.join(target, name));
    } finally {
        await browser.close();
    }
}

main().catch(error => {
    console.log('error: ' + String(error && error.message ? error.message : error).split('\n')[0]);
    process.exit(1);
});

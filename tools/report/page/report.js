// Draws a report's charts from the data velatone-render wrote into the page:
// the suite's limits and, for each receiver, what it heard. Every number is
// worked out by the renderer (the shares, the rates, the bounds, the bands);
// this script only lays the charts out, with Vega-Lite.
'use strict';

(function () {
    const data = JSON.parse(document.getElementById('report-data').textContent);
    const suite = data.suite;
    const receivers = data.receivers;
    const comparing = receivers.length > 1;
    const labels = receivers.map(r => r.label);

    // Red marks a contradiction, so no line is drawn in it.
    const red = '#d62728';
    const palette = ['#1f77b4', '#ff7f0e', '#2ca02c', '#9467bd', '#8c564b', '#e377c2', '#7f7f7f', '#bcbd22', '#17becf'];
    const bandColours = { accept: '#2ca02c', open: '#969696', reject: '#d62728' };

    const charts = document.getElementById('charts');
    const status = document.getElementById('charts-status');
    const views = {};
    const drawing = [];
    window.velatoneReport = { data, views };

    // Vega-Lite takes a mark's name for its data too: each panel's must be its own.
    let panels = 0;
    const markName = kind => kind + '_' + (++panels);

    const all = key => receivers.flatMap(r => r[key]);

    // What a tooltip says first of a file: its name, what was heard, and the judgement.
    const heardTooltip = [
        { field: 'file', title: 'file' },
        { field: 'heard_text', title: 'heard' },
        { field: 'verdict', title: 'verdict' },
        { field: 'result', title: 'result' },
        { field: 'receiver', title: 'receiver' },
    ];
    const propertyNamed = name => suite.properties.find(p => p.property === name);
    const present = (values, key, order) => order.filter(v => values.some(x => x[key] === v));

    function element (tag, className, text) {
        const e = document.createElement(tag);
        if (className)
            e.className = className;
        if (text !== undefined)
            e.textContent = text;
        return e;
    }

    function section (title, note) {
        charts.appendChild(element('h2', null, title));
        if (note)
            charts.appendChild(element('p', 'note', note));
    }

    function chart (id, title, note, spec) {
        const box = element('div', 'chart');
        box.dataset.chart = id;
        box.appendChild(element('h3', null, title));
        if (note)
            box.appendChild(note);
        const target = element('div');
        box.appendChild(target);
        charts.appendChild(box);
        const options = { mode: 'vega-lite', renderer: 'svg', actions: false, tooltip: { theme: 'light' } };
        drawing.push(vegaEmbed(target, spec, options).then(result => { views[id] = result.view; }));
    }

    function legendNote (property) {
        const note = element('p', 'note legend');
        const add = (className, text) => note.appendChild(element('span', className, text));
        if (property.bands.length > 0) {
            add('accept', 'accept');
            add('open', 'open');
            add('reject', 'reject');
        }
        add('contradiction', '● against its verdict');
        let text = ' ' + property.meaning + ' (' + property.unit + '). ' + property.source + '.';
        for (const s of property.codec_shifts)
            text += ' Through ' + s.codec + ' a value may arrive moved by ' + s.down + ' to ' + s.up + ' ' + property.unit + ', so near a limit its verdict is "either".';
        note.appendChild(document.createTextNode(text));
        return note;
    }

    /** A colour for each receiver, or each codec: the field, and the values in their order. */
    function colourBy (field, domain, pointsToo) {
        const scale = { domain, range: palette };
        const line = { field, type: 'nominal', scale, legend: { title: field } };
        return pointsToo ? { condition: { test: 'datum.contradicts', value: red }, field, type: 'nominal', scale, legend: { title: field } } : line;
    }

    // The share of keys heard against a property's value, one line a codec or a receiver.
    function sweepPanel (property, points, field, domain, title, width) {
        const degenerate = property.domain[0] === property.domain[1];
        const scale = degenerate ? { zero: false } : { domain: property.domain, nice: false, zero: false };
        const x = { field: 'value', type: 'quantitative', title: property.property + ' (' + property.unit + ')', scale };
        const y = { field: 'share', type: 'quantitative', title: 'keys heard', scale: { domain: [0, 1] }, axis: { format: '%' } };
        const layer = ['accept', 'open', 'reject'].map(kind => ({
            data: { values: property.bands.filter(b => b.kind === kind) },
            mark: { type: 'rect', color: bandColours[kind], opacity: kind === 'reject' ? 0.14 : 0.2 },
            encoding: { x: { field: 'from', type: 'quantitative', scale, title: x.title }, x2: { field: 'to' } },
        }));
        layer.push({
            data: { values: points },
            mark: { type: 'line', strokeWidth: 1.5 },
            encoding: { x, y, color: colourBy(field, domain, false) },
        });
        layer.push({
            name: markName('points'),
            data: { values: points },
            mark: { type: 'point', filled: true, size: 48, opacity: 1 },
            encoding: {
                x,
                y,
                color: colourBy(field, domain, true),
                tooltip: [
                    ...heardTooltip,
                    { field: 'codec', title: 'codec' },
                    { field: 'value', title: property.property },
                    { field: 'share', title: 'keys heard', format: '.1%' },
                ],
            },
        });
        return { title, width, height: 220, layer };
    }

    function drawSweeps () {
        const points = all('points');
        const properties = suite.properties.filter(p => points.some(x => x.property === p.property));
        if (properties.length === 0)
            return;
        section('Keys heard, property by property',
            'Each point is the share of the keys a file carries that the receiver heard, at one value of one property; the bands are the suite\'s limits on a clean line.');
        for (const p of properties) {
            const mine = points.filter(x => x.property === p.property);
            const codecs = present(mine, 'codec', suite.codecs);
            let spec;
            if (!comparing)
                spec = sweepPanel(p, mine, 'codec', codecs, '', 560);
            else
                spec = { hconcat: codecs.map(c => sweepPanel(p, mine.filter(x => x.codec === c), 'receiver', labels, c, 300)) };
            chart('sweep-' + p.property, p.property, legendNote(p), spec);
        }
    }

    // The keys heard over a grid of two properties, with the box the limits accept.
    function gridPanel (grid, cells, title) {
        const across = propertyNamed(grid.across), down = propertyNamed(grid.down);
        const sx = across.step / 2, sy = down.step / 2;
        const values = cells.map(c => Object.assign({ x0: c.x - sx, x1: c.x + sx, y0: c.y - sy, y1: c.y + sy }, c));
        const xScale = { domain: [across.domain[0] - sx, across.domain[1] + sx], nice: false, zero: false };
        const yScale = { domain: [down.domain[0] - sy, down.domain[1] + sy], nice: false, zero: false };
        const xTitle = across.property + ' (' + across.unit + ')', yTitle = down.property + ' (' + down.unit + ')';
        const box = [{ x0: across.accept_from - sx, x1: across.accept_to + sx, y0: down.accept_from - sy, y1: down.accept_to + sy }];
        const position = {
            x: { field: 'x0', type: 'quantitative', scale: xScale, title: xTitle },
            x2: { field: 'x1' },
            y: { field: 'y0', type: 'quantitative', scale: yScale, title: yTitle },
            y2: { field: 'y1' },
        };
        return {
            title,
            width: 230,
            height: 230,
            layer: [
                {
                    name: markName('cells'),
                    data: { values },
                    mark: { type: 'rect' },
                    encoding: Object.assign({
                        fill: { field: 'share', type: 'quantitative', scale: { domain: [0, 1], range: ['#ffffff', '#08519c'] }, legend: { title: 'keys heard', format: '%' } },
                        stroke: { condition: { test: 'datum.contradicts', value: red }, value: null },
                        strokeWidth: { condition: { test: 'datum.contradicts', value: 2 }, value: 0 },
                        tooltip: [
                            ...heardTooltip,
                            { field: 'x', title: across.property },
                            { field: 'y', title: down.property },
                            { field: 'share', title: 'keys heard', format: '.1%' },
                        ],
                    }, position),
                },
                {
                    data: { values: box },
                    mark: { type: 'rect', fillOpacity: 0, stroke: '#2ca02c', strokeWidth: 2.5 },
                    encoding: position,
                },
            ],
        };
    }

    function drawGrids () {
        const cells = all('cells');
        if (cells.length === 0)
            return;
        section('The acceptance window',
            'Each cell is the share of the sixteen keys the receiver heard with both values at once; the green box holds the points the q24 limits accept on a clean line, a red outline a result against its verdict.');
        for (const grid of suite.grids) {
            const mine = cells.filter(c => c.grid === grid.name);
            if (mine.length === 0)
                continue;
            const codecs = present(mine, 'codec', suite.codecs);
            const row = (list, prefix) => ({ hconcat: codecs.map(c => gridPanel(grid, list.filter(x => x.codec === c), prefix + c)) });
            const spec = comparing ? { vconcat: labels.map(l => row(mine.filter(x => x.receiver === l), l + ', ')) } : row(mine, '');
            chart('grid-' + grid.name, grid.name, element('p', 'note', grid.meaning + '.'), spec);
        }
    }

    // False digits per hour with their bounds, against Q.24's figures.
    function talkOffPanel (rates, field, domain, title, floor, top) {
        const values = rates.map(r => Object.assign({ shown: r.per_hour > 0 ? r.per_hour : floor, found: r.per_hour > 0 }, r));
        const y = { field: 'shown', type: 'quantitative', title: 'false digits per hour', scale: { type: 'log', domain: [floor, top] } };
        const x = { field: 'value', type: 'ordinal', title: 'mean active level (dBm0)' };
        return {
            title,
            width: comparing ? 300 : 520,
            height: 260,
            layer: [
                {
                    data: { values: suite.figures },
                    mark: { type: 'rule', strokeDash: [4, 3], color: '#555' },
                    encoding: { y: { field: 'per_hour', type: 'quantitative', scale: y.scale }, tooltip: [{ field: 'text', title: 'figure' }] },
                },
                {
                    data: { values },
                    mark: { type: 'rule', strokeWidth: 2 },
                    encoding: { x, xOffset: { field, scale: { domain } }, y, y2: { field: 'bound' }, color: colourBy(field, domain, false) },
                },
                {
                    name: markName('points'),
                    data: { values },
                    mark: { type: 'point', size: 60, opacity: 1 },
                    encoding: {
                        x,
                        xOffset: { field, scale: { domain } },
                        y,
                        color: colourBy(field, domain, false),
                        fill: { condition: { test: 'datum.found', field, type: 'nominal', scale: { domain, range: palette } }, value: 'white' },
                        tooltip: [
                            { field: 'receiver', title: 'receiver' },
                            { field: 'codec', title: 'codec' },
                            { field: 'value', title: 'level (dBm0)' },
                            { field: 'false', title: 'false digits' },
                            { field: 'hours', title: 'hours', format: '.3f' },
                            { field: 'per_hour', title: 'per hour', format: '.3g' },
                            { field: 'bound', title: '95 % bound per hour', format: '.3g' },
                        ],
                    },
                },
            ],
        };
    }

    function drawTalkOff () {
        const rates = all('talk_off');
        if (rates.length === 0)
            return;
        section('Talk-off',
            'Each point is the false digits per hour of channel time at one level (hollow: none), its line reaching the exact one-sided 95 % Poisson upper bound; the dashed lines are Q.24\'s figures, quoted at ' + suite.figure_level + ' dBm0.');
        const figures = suite.figures.map(f => f.per_hour);
        const floor = Math.min(...figures) / 4;
        const top = Math.max(...figures, ...rates.map(r => r.bound)) * 2;
        for (const property of present(rates, 'property', suite.properties.map(p => p.property))) {
            const mine = rates.filter(r => r.property === property);
            const codecs = present(mine, 'codec', suite.codecs);
            const spec = comparing ? { hconcat: codecs.map(c => talkOffPanel(mine.filter(r => r.codec === c), 'receiver', labels, c, floor, top)) }
                                   : talkOffPanel(mine, 'codec', codecs, '', floor, top);
            chart('talkoff-' + property, property, element('p', 'note', propertyNamed(property).meaning + '. ' + propertyNamed(property).source + '.'), spec);
        }
    }

    try {
        drawSweeps();
        drawGrids();
        drawTalkOff();
    } catch (e) {
        drawing.push(Promise.reject(e));
    }
    Promise.all(drawing).then(() => {
        status.remove();
        document.body.dataset.charts = 'ready';
    }, error => {
        status.textContent = 'The charts could not be drawn: ' + error;
        document.body.dataset.charts = 'failed';
        console.error(error);
    });
})();

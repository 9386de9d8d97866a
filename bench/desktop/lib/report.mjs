// The side-by-side table.
export const mib = (kiB) => `${(kiB / 1024).toFixed(1)} MiB`;
const ms = (value) => `${value.toFixed(0)} ms`;
const FORMATS = { kib: mib, ms };

function ratioCell(ours, theirs, goal) {
  if (!theirs) return { ratio: '-', verdict: '' };
  const ratio = ours / theirs;
  return {
    ratio: ratio.toFixed(2),
    verdict: goal === undefined ? '' : `<= ${goal}: ${ratio <= goal ? 'met' : 'NOT met'}`,
  };
}

// rows: {what, ours, theirs, against, unit: 'ms'|'kib', goal?}
export function printTable(title, notes, rows) {
  const format = (unit, value) => FORMATS[unit](value);
  // The goal column only where some row has a goal.
  const columns = rows.some((row) => row.goal !== undefined) ? 5 : 4;
  const lines = rows.map((row) => {
    const { ratio, verdict } = ratioCell(row.ours, row.theirs, row.goal);
    const cells = [row.what, format(row.unit, row.ours), `${format(row.unit, row.theirs)} ${row.against}`, ratio, verdict];
    return cells.slice(0, columns);
  });
  const header = ['measure', 'Tavelin', 'comparison', 'ratio', 'goal'].slice(0, columns);
  const widths = header.map((h, i) => Math.max(h.length, ...lines.map((l) => l[i].length)));
  const show = (cells) => cells.map((cell, i) => cell.padEnd(widths[i])).join('  ').trimEnd();
  console.log(`\n${title}`);
  for (const note of notes) console.log(note);
  console.log();
  console.log(show(header));
  console.log(show(widths.map((w) => '-'.repeat(w))));
  for (const line of lines) console.log(show(line));
}

export function printSpreads(named) {
  console.log('\nspread of the samples (min / median / max):');
  for (const [what, unit, s] of named) {
    const f = FORMATS[unit];
    console.log(`  ${what}: ${f(s.min)} / ${f(s.median)} / ${f(s.max)}`);
  }
}

// figures: [{cycle, rss, dirty}], the first before any show. RSS and private dirty, which other
// programs on the machine do not move.
export function printCycles(title, figures) {
  console.log(`\n${title}\n`);
  const rows = figures.map(({ cycle, rss, dirty }) =>
    [cycle === 0 ? 'before the first show' : `after cycle ${cycle}`, mib(rss), mib(dirty)]);
  const header = ['state', 'RSS', 'private dirty'];
  const widths = header.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i].length)));
  for (const cells of [header, widths.map((w) => '-'.repeat(w)), ...rows]) {
    console.log(cells.map((cell, i) => cell.padEnd(widths[i])).join('  ').trimEnd());
  }
  const first = figures.find(({ cycle }) => cycle === 1);
  const last = figures[figures.length - 1];
  if (first && last !== first) {
    const growth = (key) => `${((last[key] - first[key]) / 1024).toFixed(2)} MiB`;
    console.log(`from cycle 1 to cycle ${last.cycle}: RSS ${growth('rss')}, private dirty ${growth('dirty')}`);
  }
}

// The side-by-side table.
const mib = (kiB) => `${(kiB / 1024).toFixed(1)} MiB`;
const ms = (value) => `${value.toFixed(0)} ms`;

function ratioCell(ours, theirs, goal) {
  if (!theirs) return { ratio: '-', verdict: '' };
  const ratio = ours / theirs;
  return {
    ratio: ratio.toFixed(2),
    verdict: goal === undefined ? '' : `<= ${goal}: ${ratio <= goal ? 'met' : 'NOT met'}`,
  };
}

// rows: {what, ours, theirs, against, unit: 'ms'|'kib', goal?, spread?}
export function printTable(title, notes, rows) {
  const format = (unit, value) => (unit === 'kib' ? mib(value) : ms(value));
  const lines = rows.map((row) => {
    const { ratio, verdict } = ratioCell(row.ours, row.theirs, row.goal);
    return [row.what, format(row.unit, row.ours), `${format(row.unit, row.theirs)} ${row.against}`, ratio, verdict];
  });
  const header = ['measure', 'Tavelin', 'comparison', 'ratio', 'goal'];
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
    const f = unit === 'kib' ? mib : ms;
    console.log(`  ${what}: ${f(s.min)} / ${f(s.median)} / ${f(s.max)}`);
  }
}

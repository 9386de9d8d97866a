// Printer list rules of the main page: reading the native answer, ordering and choosing.

export const VIRTUAL_PRINTERS = [
  'Microsoft Print to PDF',
  'Microsoft XPS Document Writer',
  'OneNote (Desktop)',
];

const isVirtual = (name) => VIRTUAL_PRINTERS.includes(name);

/** The first non-empty of `Name`, `name` and `printer_name`; throws for an entry such as null. */
export function printerNameOf(entry) {
  return entry.Name || entry.name || entry.printer_name || '';
}

/** Real printers first, then the virtual ones, each group in answer order. */
export function orderPrinters(names) {
  return [...names.filter((n) => !isVirtual(n)), ...names.filter(isVirtual)];
}

/** Keeps a choice that is still listed, else prefers a real printer; '' when none is listed. */
export function choosePrinter(current, names) {
  if (current && names.includes(current)) return current;
  return names.find((n) => !isVirtual(n)) ?? names[0] ?? '';
}

/**
 * Reads the `list_printers` answer (JSON text of an array of entries):
 * {kind: 'empty'} | {kind: 'invalid'} | {kind: 'list', names}. Text that is not JSON, or an
 * unreadable entry, throws.
 */
export function readPrinterAnswer(answer) {
  if (!answer) return { kind: 'empty' };
  const parsed = JSON.parse(answer);
  if (!Array.isArray(parsed)) return { kind: 'invalid' };
  const names = parsed.map(printerNameOf).filter(Boolean);
  return { kind: 'list', names: orderPrinters(names) };
}

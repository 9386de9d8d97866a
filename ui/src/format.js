// Texts made from values: times and error messages as the pages show them.

const pad2 = (n) => String(n).padStart(2, '0');

/** Local "YYYY-MM-DD HH:MM:SS" of a time in milliseconds since the epoch. */
export function formatLastPrintTime(ms) {
  const d = new Date(ms);
  const date = `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
  return `${date} ${pad2(d.getHours())}:${pad2(d.getMinutes())}:${pad2(d.getSeconds())}`;
}

/** "HH:MM" alone for a moment today, else "YYYY-MM-DD HH:MM". */
export function formatNextPrint(date, now = new Date()) {
  const time = `${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
  const sameDay =
    date.getFullYear() === now.getFullYear() &&
    date.getMonth() === now.getMonth() &&
    date.getDate() === now.getDate();
  if (sameDay) return time;
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())} ${time}`;
}

/** A command's error text unchanged; an error object as "Name: message". */
export function errorText(error) {
  return String(error);
}

/** A command's error text unchanged; an error object by its message alone. */
export function errorMessage(error) {
  return error instanceof Error ? error.message : String(error);
}

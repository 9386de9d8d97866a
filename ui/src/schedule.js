// The weekly schedule as the main page edits it: days, the next print, and the sync form that
// tells whether the native side already holds the editor's values.
import { formatNextPrint } from './format.js';

export const WEEKDAY_KEYS = ['mon', 'tue', 'wed', 'thu', 'fri', 'sat', 'sun'];
export const DEFAULT_PRINT_TIME = '10:00';
export const DEFAULT_WEEKDAYS = Object.freeze([true, false, false, false, false, false, false]);

/** Monday = 0 ... Sunday = 6. */
const mondayFirstDay = (date) => (date.getDay() + 6) % 7;

function atTime(year, month, day, hour, minute) {
  return new Date(year, month, day, hour, minute, 0, 0);
}

/** The next print as text, or null when no day is selected or the time is empty. */
export function computeNextPrint(printTime, weekdays, now = new Date()) {
  const selected = weekdays.map((on, i) => (on ? i : -1)).filter((i) => i >= 0);
  if (selected.length === 0 || !printTime) return null;
  const [hour, minute] = printTime.split(':').map(Number);
  const today = mondayFirstDay(now);
  const todayAt = atTime(now.getFullYear(), now.getMonth(), now.getDate(), hour, minute);
  if (weekdays[today] && now < todayAt) return formatNextPrint(todayAt, now);
  for (let d = 1; d <= 7; d++) {
    if (!weekdays[(today + d) % 7]) continue;
    const at = atTime(now.getFullYear(), now.getMonth(), now.getDate() + d, hour, minute);
    return formatNextPrint(at, now);
  }
  return null;
}

/** Compact JSON with exactly these keys in this order; equal texts mean the same schedule. */
export function syncForm({ printer, document, printTime, weekdays }) {
  return JSON.stringify({ printer, document, printTime, weekdays });
}

export function toggleDay(weekdays, index) {
  return weekdays.map((on, i) => (i === index ? !on : on));
}

/** "Every Mon, Every Wed" from the translation function; '' when no day is selected. */
export function weekdaySummary(weekdays, t) {
  return WEEKDAY_KEYS.filter((_, i) => weekdays[i])
    .map((key) => t('app.weekdayPrefix', { day: t(`app.weekdays.${key}`) }))
    .join(t('app.weekdaySeparator'));
}

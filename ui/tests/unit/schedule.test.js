import { describe, expect, test } from 'vitest';
import i18next from 'i18next';
import { TRANSLATIONS } from '../../src/i18n.js';
import { formatNextPrint } from '../../src/format.js';
import { computeNextPrint, syncForm, weekdaySummary } from '../../src/schedule.js';

const days = (...picked) => ['mon', 'tue', 'wed', 'thu', 'fri', 'sat', 'sun'].map((d) => picked.includes(d));

describe('computeNextPrint', () => {
  // 2025-03-05 is a Wednesday.
  test.each([
    ['later today', '2025-03-05T09:00:00', '10:00', days('mon', 'wed'), '10:00'],
    ['exactly at the time goes to the next day', '2025-03-05T10:00:00', '10:00', days('mon', 'wed'), '2025-03-10 10:00'],
    ['one millisecond before the time stays today', '2025-03-05T09:59:59.999', '10:00', days('wed'), '10:00'],
    ['the same weekday a week on', '2025-03-05T10:30:00', '10:00', days('wed'), '2025-03-12 10:00'],
    ['tomorrow', '2025-03-05T23:59:00', '00:05', days('thu'), '2025-03-06 00:05'],
    ['into the next month', '2025-01-31T11:00:00', '08:30', days('sat'), '2025-02-01 08:30'],
    ['February of a leap year', '2024-02-28T12:00:00', '07:00', days('thu'), '2024-02-29 07:00'],
    ['into the next year', '2025-12-31T23:00:00', '10:00', days('thu'), '2026-01-01 10:00'],
    ['Sunday to Monday', '2025-03-09T20:00:00', '06:00', days('mon'), '2025-03-10 06:00'],
  ])('%s', (_, now, time, weekdays, expected) => {
    expect(computeNextPrint(time, weekdays, new Date(now))).toBe(expected);
  });

  test('no day or no time gives none', () => {
    const now = new Date('2025-03-05T09:00:00');
    expect(computeNextPrint('10:00', days(), now)).toBeNull();
    expect(computeNextPrint('', days('wed'), now)).toBeNull();
  });
});

describe('formatNextPrint', () => {
  test.each([
    ['2025-03-07T10:00:00', '2025-03-05T09:00:00', '2025-03-07 10:00'],
    ['2025-03-05T07:05:00', '2025-03-05T09:00:00', '07:05'],
    ['2026-01-01T00:00:00', '2025-12-31T23:00:00', '2026-01-01 00:00'],
    ['2025-03-05T10:00:00', '2024-03-05T10:00:00', '2025-03-05 10:00'],
  ])('%s seen at %s', (date, now, expected) => {
    expect(formatNextPrint(new Date(date), new Date(now))).toBe(expected);
  });
});

test('the sync form has exactly four keys in a fixed order, whatever the input order', () => {
  const form = syncForm({
    weekdays: days('mon'),
    is_active: true,
    printTime: '10:00',
    document: 'a.pdf',
    printer: 'P',
  });
  expect(form).toBe(
    '{"printer":"P","document":"a.pdf","printTime":"10:00","weekdays":[true,false,false,false,false,false,false]}',
  );
});

test('the weekday summary in both languages', async () => {
  const i18n = i18next.createInstance();
  await i18n.init({
    resources: { zh: { translation: TRANSLATIONS.zh }, en: { translation: TRANSLATIONS.en } },
    lng: 'zh',
    interpolation: { escapeValue: false },
  });
  expect(weekdaySummary(days('mon', 'wed'), i18n.t)).toBe('每周一、每周三');
  await i18n.changeLanguage('en');
  expect(weekdaySummary(days('mon', 'wed'), i18n.t)).toBe('Every Mon, Every Wed');
  expect(weekdaySummary(days(), i18n.t)).toBe('');
});

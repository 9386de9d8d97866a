import { describe, expect, test } from 'vitest';
import { choosePrinter, readPrinterAnswer } from '../../src/printers.js';
import { formatLastPrintTime } from '../../src/format.js';

const json = (value) => JSON.stringify(value);

describe('readPrinterAnswer', () => {
  test.each([
    ['empty text', '', { kind: 'empty' }],
    ['none', null, { kind: 'empty' }],
    ['an object', '{}', { kind: 'invalid' }],
    ['a number', '3', { kind: 'invalid' }],
    ['no printers', '[]', { kind: 'list', names: [] }],
    [
      'virtual printers go last, both groups keep answer order',
      json([{ Name: 'Microsoft Print to PDF' }, { Name: 'B' }, { Name: 'OneNote (Desktop)' }, { Name: 'A' }]),
      { kind: 'list', names: ['B', 'A', 'Microsoft Print to PDF', 'OneNote (Desktop)'] },
    ],
    [
      'names under name or printer_name; entries without a name are dropped; duplicates stay',
      json([{ name: 'N' }, { printer_name: 'P' }, { other: 'x' }, { Name: '' }, { Name: 'N' }]),
      { kind: 'list', names: ['N', 'P', 'N'] },
    ],
    ['Name wins over the other fields', json([{ Name: 'A', name: 'B' }]), { kind: 'list', names: ['A'] }],
  ])('%s', (_, answer, expected) => {
    expect(readPrinterAnswer(answer)).toEqual(expected);
  });

  test.each([
    ['text that is not JSON', 'not json'],
    ['an element that cannot be read', '[null]'],
  ])('%s fails', (_, answer) => {
    expect(() => readPrinterAnswer(answer)).toThrow();
  });
});

describe('choosePrinter', () => {
  const names = ['Real A', 'Real B', 'Microsoft Print to PDF'];
  test.each([
    ['keeps a listed choice, also a virtual one', 'Microsoft Print to PDF', names, 'Microsoft Print to PDF'],
    ['replaces an unlisted choice with the first real printer', 'Gone', names, 'Real A'],
    ['takes the first real printer when nothing is chosen', '', names, 'Real A'],
    ['takes the first virtual printer when only virtual ones exist', '', ['OneNote (Desktop)', 'Microsoft Print to PDF'], 'OneNote (Desktop)'],
    ['none when the list is empty', 'Real A', [], ''],
  ])('%s', (_, current, list, expected) => {
    expect(choosePrinter(current, list)).toBe(expected);
  });
});

test('the last-print time pads every field below 10 and reads local time', () => {
  expect(formatLastPrintTime(new Date('2025-03-07T09:05:03').getTime())).toBe('2025-03-07 09:05:03');
  expect(formatLastPrintTime(new Date('2024-12-31T23:59:59').getTime())).toBe('2024-12-31 23:59:59');
  // 2025-01-01T00:00:00Z is 08:00 in the test's zone.
  expect(formatLastPrintTime(Date.UTC(2025, 0, 1))).toBe('2025-01-01 08:00:00');
});

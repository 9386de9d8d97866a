import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';
import { describe, expect, test } from 'vitest';
import {
  chooseStartLanguage,
  followStoredLanguage,
  i18n,
  initLocalization,
  loadSettings,
  saveSettings,
  TRANSLATIONS,
} from '../../src/i18n.js';

function memoryStorage(entries = {}) {
  const data = new Map(Object.entries(entries));
  return {
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => data.set(k, String(v)),
  };
}

describe('loadSettings', () => {
  test.each([
    ['nothing stored', undefined, { autoStart: false }],
    ['empty text', '', { autoStart: false }],
    ['text that is not JSON', '{autoStart: true', { autoStart: false }],
    ['JSON null', 'null', { autoStart: false }],
    ['a number', '42', { autoStart: false }],
    ['an array', '[true]', { autoStart: false }],
    ['an object without autoStart', '{"theme":"dark"}', { autoStart: false, theme: 'dark' }],
    ['an object with autoStart and more', '{"autoStart":true,"x":1}', { autoStart: true, x: 1 }],
  ])('%s', (_, stored, expected) => {
    const storage = memoryStorage(stored === undefined ? {} : { 'app-settings': stored });
    expect(loadSettings(storage)).toEqual(expected);
  });

  test('further fields survive a change of autoStart and the next save', () => {
    const storage = memoryStorage({ 'app-settings': '{"autoStart":true,"x":1}' });
    saveSettings({ ...loadSettings(storage), autoStart: false }, storage);
    expect(JSON.parse(storage.getItem('app-settings'))).toEqual({ autoStart: false, x: 1 });
  });

  test('a stored value that is not an object gives way to a record at the next save', () => {
    const storage = memoryStorage({ 'app-settings': '[true]' });
    saveSettings({ ...loadSettings(storage), autoStart: true }, storage);
    expect(storage.getItem('app-settings')).toBe('{"autoStart":true}');
  });

  test('the default record is never handed out for changing', () => {
    const first = loadSettings(memoryStorage());
    first.autoStart = true;
    expect(loadSettings(memoryStorage())).toEqual({ autoStart: false });
  });
});

describe('start language', () => {
  test.each([
    ['the stored choice wins', 'en', 'zh-CN', 'en'],
    ['else the browser subtag', '', 'zh-CN', 'zh'],
    ['any browser subtag is taken', '', 'fr-FR', 'fr'],
    ['else English', '', '', 'en'],
    ['else English when the browser says nothing', '', undefined, 'en'],
  ])('%s', (_, stored, browser, expected) => {
    expect(chooseStartLanguage(stored, browser)).toBe(expected);
  });

  test('a language without a table shows English texts but keeps its code', () => {
    initLocalization(memoryStorage(), 'fr-FR');
    expect(i18n.language).toBe('fr');
    expect(i18n.t('print.button')).toBe('Print Now');
    initLocalization(memoryStorage({ language: 'zh' }), 'en-US');
    expect(i18n.t('print.button')).toBe('立即打印');
  });
});

describe('followStoredLanguage', () => {
  const storageEvent = (key, newValue) => Object.assign(new Event('storage'), { key, newValue });

  test.each([
    ['a new language under "language" is followed', 'language', 'en', 'en'],
    ['any code is taken', 'language', 'fr', 'fr'],
    ['an emptied value changes nothing', 'language', '', 'zh'],
    ['a removed key changes nothing', 'language', null, 'zh'],
    ['another key changes nothing', 'app-settings', 'en', 'zh'],
  ])('%s', (_, key, newValue, expected) => {
    initLocalization(memoryStorage({ language: 'zh' }), 'zh-CN');
    const target = new EventTarget();
    const stop = followStoredLanguage(target);
    target.dispatchEvent(storageEvent(key, newValue));
    stop();
    expect(i18n.language).toBe(expected);
  });

  test('once stopped, it follows no more', () => {
    initLocalization(memoryStorage({ language: 'zh' }), 'zh-CN');
    const target = new EventTarget();
    followStoredLanguage(target)();
    target.dispatchEvent(storageEvent('language', 'en'));
    expect(i18n.language).toBe('zh');
  });
});

describe('the loading screen script', () => {
  const html = readFileSync(new URL('../../index.html', import.meta.url), 'utf8');
  const script = html.match(/<script>([\s\S]*?)<\/script>/)[1];

  function run(stored, browserLanguage) {
    const element = { textContent: '正在加载...' };
    runInNewContext(script, {
      localStorage: memoryStorage(stored ? { language: stored } : {}),
      navigator: { language: browserLanguage },
      document: { getElementById: (id) => (id === 'loading-text' ? element : null) },
    });
    return element.textContent;
  }

  test.each([
    ['nothing stored, Chinese browser', '', 'zh-CN', '正在加载...'],
    ['nothing stored, English browser', '', 'en-US', 'Loading...'],
    ['nothing stored, French browser keeps the written text', '', 'fr-FR', '正在加载...'],
    ['stored English beats a Chinese browser', 'en', 'zh-CN', 'Loading...'],
    ['stored Chinese beats an English browser', 'zh', 'en-US', '正在加载...'],
    ['no language at all defaults to Chinese', '', '', '正在加载...'],
  ])('%s', (_, stored, browser, expected) => {
    expect(run(stored, browser)).toBe(expected);
  });
});

describe('the translation tables', () => {
  function flatten(table, prefix = '') {
    return Object.entries(table).flatMap(([k, v]) =>
      typeof v === 'string' ? [[`${prefix}${k}`, v]] : flatten(v, `${prefix}${k}.`),
    );
  }
  const placeholders = (text) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();
  const zh = Object.fromEntries(flatten(TRANSLATIONS.zh));
  const en = Object.fromEntries(flatten(TRANSLATIONS.en));

  test('both languages have the same 77 keys', () => {
    expect(Object.keys(zh).sort()).toEqual(Object.keys(en).sort());
    expect(Object.keys(en)).toHaveLength(77);
  });

  test('each key has the same placeholders in both languages', () => {
    for (const key of Object.keys(en)) {
      expect(placeholders(zh[key]), key).toEqual(placeholders(en[key]));
    }
  });
});

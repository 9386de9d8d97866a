// The module both pages share: translations and the start language, the page settings record in
// local storage, and the name of the event that keeps the two windows in step. Each window has its
// own instance of this module, so the windows share state only through storage and events.
import i18n from 'i18next';
import { initReactI18next, useTranslation } from 'react-i18next';
import zh from './locales/zh.js';
import en from './locales/en.js';

export const SETTINGS_SYNC_EVENT = 'app-settings-sync';
export const SETTINGS_STORAGE_KEY = 'app-settings';
export const LANGUAGE_STORAGE_KEY = 'language';
export const DEFAULT_SETTINGS = Object.freeze({ autoStart: false });

export const TRANSLATIONS = { zh, en };

function browserStorage() {
  return typeof window === 'undefined' ? undefined : window.localStorage;
}

function readStored(storage, key) {
  try {
    return storage?.getItem(key) ?? '';
  } catch {
    return '';
  }
}

/** The part of a language tag before its first "-" ("zh-CN" gives "zh"). */
export function primarySubtag(tag) {
  return (tag ?? '').split('-')[0];
}

/**
 * The language a page starts in: the user's last choice, else the browser's primary subtag
 * whatever it is (texts then fall back to English), else English.
 */
export function chooseStartLanguage(storedLanguage, browserLanguage) {
  if (storedLanguage) return storedLanguage;
  return primarySubtag(browserLanguage) || 'en';
}

export function initLocalization(
  storage = browserStorage(),
  browserLanguage = globalThis.navigator?.language,
) {
  const lng = chooseStartLanguage(readStored(storage, LANGUAGE_STORAGE_KEY), browserLanguage);
  i18n.use(initReactI18next).init({
    resources: { zh: { translation: zh }, en: { translation: en } },
    lng,
    fallbackLng: 'en',
    interpolation: { escapeValue: false },
    initAsync: false,
  });
  return i18n;
}

/**
 * Follows a language picked in the other window; storage events never reach the writer. The
 * language already shown is no change: switching to it would load the main page again over the
 * user's edits.
 */
export function followStoredLanguage(target = window) {
  const onStorage = (event) => {
    if (event.key !== LANGUAGE_STORAGE_KEY || !event.newValue) return;
    if (event.newValue === i18n.language) return;
    i18n.changeLanguage(event.newValue);
  };
  target.addEventListener('storage', onStorage);
  return () => target.removeEventListener('storage', onStorage);
}

/**
 * The fields of an "app-settings-sync" payload that have their type: `autoStart` and
 * `schedulerActive` booleans, `status` a text. Any page can send the event with any payload; a
 * field that is missing or of another type tells nothing, so it is left out and changes nothing.
 */
export function readSettingsSync(payload) {
  const fields = payload !== null && typeof payload === 'object' ? payload : {};
  const read = {};
  if (typeof fields.autoStart === 'boolean') read.autoStart = fields.autoStart;
  if (typeof fields.schedulerActive === 'boolean') read.schedulerActive = fields.schedulerActive;
  if (typeof fields.status === 'string') read.status = fields.status;
  return read;
}

/**
 * The stored record over the defaults; further fields of a stored object are carried along. Only a
 * JSON object is a record: anything else, an array included, reads as the defaults, and the next
 * save writes a record in its place. No version of the pages has written anything but an object.
 */
export function loadSettings(storage = browserStorage()) {
  const text = readStored(storage, SETTINGS_STORAGE_KEY);
  if (!text) return { ...DEFAULT_SETTINGS };
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { ...DEFAULT_SETTINGS };
  }
  const isObject = parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed);
  return isObject ? { ...DEFAULT_SETTINGS, ...parsed } : { ...DEFAULT_SETTINGS };
}

/** Storage failures reach the caller on purpose: the pages treat them as a failed change. */
export function saveSettings(settings, storage = browserStorage()) {
  storage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify(settings));
}

export { i18n, useTranslation };

if (typeof window !== 'undefined') {
  initLocalization();
  followStoredLanguage();
}

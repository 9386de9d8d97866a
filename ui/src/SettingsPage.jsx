import { useCallback, useEffect, useRef, useState } from 'react';
import {
  autoStartDisable,
  autoStartEnable,
  autoStartIsEnabled,
  emitEvent,
  invokeCommand,
  setWindowTitle,
} from './bridge.js';
import ConfirmOverlay, { ConfirmActions } from './ConfirmOverlay.jsx';
import {
  DEFAULT_SETTINGS,
  LANGUAGE_STORAGE_KEY,
  loadSettings,
  readSettingsSync,
  saveSettings,
  SETTINGS_SYNC_EVENT,
  useTranslation,
} from './i18n.js';
import { useEvent } from './useEvent.js';

const LANGUAGE_OPTIONS = [
  { value: 'zh', label: '中文' },
  { value: 'en', label: 'English' },
];

const SELECT_STYLE = {
  minWidth: 120,
  padding: '6px 8px',
  borderRadius: 6,
  border: '1px solid #ccc',
  fontSize: 14,
};

function AutoStartHintDialog({ onClose }) {
  const { t } = useTranslation();
  return (
    <ConfirmOverlay onClose={onClose}>
      <h3>{t('settings.autoStartHintTitle')}</h3>
      <p className="confirm-message">{t('settings.autoStartHintMessage')}</p>
      <div className="confirm-actions">
        <button className="btn btn-secondary" onClick={onClose}>
          {t('settings.confirmDisable')}
        </button>
      </div>
    </ConfirmOverlay>
  );
}

function DisableConfirmDialog({ schedulerActive, onCancel, onConfirm }) {
  const { t } = useTranslation();
  return (
    <ConfirmOverlay onClose={onCancel}>
      <h3>{t('settings.confirmDisableTitle')}</h3>
      <p className="confirm-message">
        {t('settings.confirmDisableMessage')}
        {schedulerActive && ` ${t('settings.confirmDisableSchedulerMessage')}`}
      </p>
      <ConfirmActions
        cancelLabel={t('settings.cancel')}
        confirmLabel={t('settings.confirmDisable')}
        confirmClass="btn-danger"
        onCancel={onCancel}
        onConfirm={onConfirm}
      />
    </ConfirmOverlay>
  );
}

export default function SettingsPage() {
  const { t, i18n } = useTranslation();
  const [appSettings, setAppSettings] = useState(DEFAULT_SETTINGS);
  const [schedulerActive, setSchedulerActive] = useState(false);
  const [showAutoStartHint, setShowAutoStartHint] = useState(false);
  const [showDisableConfirm, setShowDisableConfirm] = useState(false);
  const [busy, setBusy] = useState(false);
  // Counts the sync events that said something, so that a load can tell one came while it ran.
  const syncEvents = useRef(0);

  // The switch and the stored record always change together.
  const applySettings = (record) => {
    setAppSettings(record);
    saveSettings(record);
  };

  const refreshSchedulerActive = async () => {
    const config = await invokeCommand('get_scheduler_config');
    const active = config.is_active === true;
    setSchedulerActive(active);
    return active;
  };

  const loadAutoStartState = async () => {
    const stored = loadSettings();
    const eventsBefore = syncEvents.current;
    const [active, enabled] = await Promise.all([
      refreshSchedulerActive(),
      autoStartIsEnabled().catch(() => stored.autoStart),
    ]);
    // An event that came meanwhile is newer than the answer that came before it.
    if (syncEvents.current !== eventsBefore) return;
    applySettings({ ...stored, autoStart: Boolean(enabled) || active });
  };

  useEffect(() => {
    loadAutoStartState().catch((error) => console.error('Failed to load settings:', error));
    invokeCommand('set_language', { lang: i18n.language }).catch((error) =>
      console.error('Failed to sync language to backend:', error),
    );
    // Once per mount, with the language of that moment.
  }, []);

  const onSettingsSync = useCallback((payload) => {
    const { autoStart, schedulerActive } = readSettingsSync(payload);
    if (autoStart === undefined && schedulerActive === undefined) return;
    syncEvents.current += 1;
    if (schedulerActive !== undefined) setSchedulerActive(schedulerActive);
    if (autoStart === undefined) return;
    setAppSettings((current) => ({ ...current, autoStart }));
    saveSettings({ ...loadSettings(), autoStart });
  }, []);
  useEvent(SETTINGS_SYNC_EVENT, onSettingsSync);

  const emitSettingsSync = (payload) => emitEvent(SETTINGS_SYNC_EVENT, payload);

  const enableAutoStart = async () => {
    const previous = appSettings;
    setBusy(true);
    try {
      applySettings({ ...previous, autoStart: true });
      await autoStartEnable();
      await emitSettingsSync({
        autoStart: true,
        schedulerActive: true,
        status: t('settings.autoStartKeepsScheduler'),
      });
    } catch (error) {
      console.error('Failed to enable auto-start:', error);
      applySettings(previous);
    } finally {
      setBusy(false);
    }
  };

  const disableAutoStart = async () => {
    const previous = appSettings;
    setBusy(true);
    setShowDisableConfirm(false);
    try {
      applySettings({ ...previous, autoStart: false });
      const wasActive = await refreshSchedulerActive();
      if (wasActive) {
        await invokeCommand('stop_scheduler');
        setSchedulerActive(false);
      } else {
        await autoStartDisable();
      }
      const status = t(
        wasActive ? 'settings.autoStartDisabledWithScheduler' : 'settings.autoStartDisabled',
      );
      await emitSettingsSync({ autoStart: false, schedulerActive: false, status });
    } catch (error) {
      console.error('Failed to disable auto-start:', error);
      applySettings(previous);
    } finally {
      setBusy(false);
    }
  };

  const onAutoStartToggle = (value) => {
    if (!value) return setShowDisableConfirm(true);
    if (!schedulerActive) return setShowAutoStartHint(true);
    return enableAutoStart();
  };

  const selectLanguage = (lang) => {
    i18n.changeLanguage(lang);
    window.localStorage.setItem(LANGUAGE_STORAGE_KEY, lang);
    setWindowTitle('settings', i18n.t('settings.windowTitle')).catch((error) =>
      console.error('Failed to set the settings window title:', error),
    );
    invokeCommand('set_language', { lang }).catch((error) =>
      console.error('Failed to sync language to backend:', error),
    );
  };

  return (
    <div className="settings-window">
      <div className="settings-window-header">
        <h2>{t('settings.title')}</h2>
      </div>
      <div className="settings-window-body">
        <div className="settings-section">
          <div className="settings-item">
            <div className="settings-item-copy">
              <span>{t('settings.language')}</span>
            </div>
            <select
              value={i18n.language}
              onChange={(e) => selectLanguage(e.target.value)}
              style={SELECT_STYLE}
            >
              {LANGUAGE_OPTIONS.map((option) => (
                <option key={option.value} value={option.value}>
                  {option.label}
                </option>
              ))}
            </select>
          </div>
          <div className="settings-item">
            <div className="settings-item-copy">
              <span>{t('settings.autoStart')}</span>
              <small>{t('settings.autoStartDesc')}</small>
            </div>
            <label className="toggle">
              <input
                type="checkbox"
                checked={appSettings.autoStart === true}
                disabled={busy}
                onChange={(e) => onAutoStartToggle(e.target.checked)}
              />
              <span className="toggle-slider" />
            </label>
          </div>
          <p className="settings-note">
            {t(schedulerActive ? 'settings.schedulerActiveNote' : 'settings.noSchedulerNote')}
          </p>
        </div>
      </div>
      {showAutoStartHint && <AutoStartHintDialog onClose={() => setShowAutoStartHint(false)} />}
      {showDisableConfirm && (
        <DisableConfirmDialog
          schedulerActive={schedulerActive}
          onCancel={() => setShowDisableConfirm(false)}
          onConfirm={disableAutoStart}
        />
      )}
    </div>
  );
}

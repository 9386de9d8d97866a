// The weekly schedule section of the main page: its state, loading the stored schedule, start,
// stop, and sending every change of a running schedule to the native side at once.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { emitEvent, invokeCommand } from './bridge.js';
import { errorText } from './format.js';
import { loadSettings, readSettingsSync, saveSettings, SETTINGS_SYNC_EVENT } from './i18n.js';
import {
  computeNextPrint,
  DEFAULT_PRINT_TIME,
  DEFAULT_WEEKDAYS,
  syncForm,
  toggleDay,
  weekdaySummary,
} from './schedule.js';
import { useEvent } from './useEvent.js';

function storeAutoStart(autoStart) {
  saveSettings({ ...loadSettings(), autoStart });
}

export function useScheduleEditor(page) {
  const { t, language, loadsRunning, setStatus } = page;
  const { selectedPrinter, selectedDocument, setSelectedPrinter, setSelectedDocument } = page;
  const [printTime, setPrintTime] = useState(DEFAULT_PRINT_TIME);
  const [weekdays, setWeekdays] = useState([...DEFAULT_WEEKDAYS]);
  const [schedulerActive, setSchedulerActive] = useState(false);
  const [showStartConfirm, setShowStartConfirm] = useState(false);
  const [showStopConfirm, setShowStopConfirm] = useState(false);
  const lastSyncedConfig = useRef('');

  const toggleWeekday = (i) => setWeekdays((days) => toggleDay(days, i));

  const nextPrint = useMemo(
    () => (schedulerActive ? computeNextPrint(printTime, weekdays) : null),
    [schedulerActive, printTime, weekdays],
  );

  const loadSchedulerConfig = useCallback(async () => {
    try {
      const config = await invokeCommand('get_scheduler_config');
      if (config.print_time) setPrintTime(config.print_time);
      if (config.weekdays?.length === 7) setWeekdays(config.weekdays);
      if (config.is_active === true) setSchedulerActive(true);
      if (config.printer) setSelectedPrinter(config.printer);
      if (config.document) setSelectedDocument(config.document);
      if (config.is_active === true) {
        lastSyncedConfig.current = syncForm({ ...config, printTime: config.print_time });
      }
    } catch (error) {
      console.error('Failed to load scheduler config:', error);
    }
  }, [setSelectedPrinter, setSelectedDocument]);

  const editorValues = () => ({
    printer: selectedPrinter,
    document: selectedDocument,
    printTime,
    weekdays,
  });

  const startSchedule = async () => {
    if (!selectedPrinter) return setStatus(t('print.selectPrinter'));
    if (!selectedDocument) return setStatus(t('print.selectDocument'));
    if (!weekdays.some(Boolean)) return setStatus(t('scheduler.noWeekdaySelected'));
    const values = editorValues();
    try {
      await invokeCommand('start_scheduler', values);
      // From here the native side holds these values; marking them synced before the sync event
      // goes out keeps our own copy of that event from sending them straight back.
      lastSyncedConfig.current = syncForm(values);
      storeAutoStart(true);
      const status = t('scheduler.started');
      await emitEvent(SETTINGS_SYNC_EVENT, { autoStart: true, schedulerActive: true, status });
      setSchedulerActive(true);
      setStatus(status);
    } catch (error) {
      console.error('Failed to start scheduler:', error);
      setStatus(t('scheduler.startFailed', { err: errorText(error) }));
    }
  };

  const stopSchedule = async () => {
    try {
      await invokeCommand('stop_scheduler');
      storeAutoStart(false);
      const status = t('scheduler.stopped');
      await emitEvent(SETTINGS_SYNC_EVENT, { autoStart: false, schedulerActive: false, status });
      lastSyncedConfig.current = '';
      setSchedulerActive(false);
      setStatus(status);
    } catch (error) {
      console.error('Failed to stop scheduler:', error);
      setStatus(t('scheduler.stopFailed', { err: errorText(error) }));
    }
  };

  const pushSchedulerConfig = (values) =>
    invokeCommand('update_scheduler_config', values).catch((error) => {
      console.error('Failed to sync scheduler config:', error);
      setStatus(t('scheduler.syncFailed', { err: errorText(error) }));
    });

  // liveScheduleSync: the text is recorded before the push, so a render while the push is on its
  // way does not send the same values twice, and a failed push is not repeated. Nothing goes while
  // the page's loads run: what they apply one after another is sent once they are all done.
  useEffect(() => {
    if (!schedulerActive || loadsRunning || !selectedPrinter || !selectedDocument) return;
    const values = editorValues();
    const form = syncForm(values);
    if (form === lastSyncedConfig.current) return;
    lastSyncedConfig.current = form;
    pushSchedulerConfig(values);
    // The page language is an input although unread: a change of it must be able to push.
  }, [loadsRunning, schedulerActive, printTime, selectedPrinter, selectedDocument, weekdays, language]);

  const onSettingsSync = useCallback(
    (payload) => {
      const { schedulerActive, status } = readSettingsSync(payload);
      if (schedulerActive !== undefined) setSchedulerActive(schedulerActive);
      if (status) setStatus(status);
    },
    [setStatus],
  );
  useEvent(SETTINGS_SYNC_EVENT, onSettingsSync);

  return {
    printTime,
    setPrintTime,
    weekdays,
    toggleWeekday,
    weekdaySummary: weekdaySummary(weekdays, t),
    schedulerActive,
    nextPrint,
    loadSchedulerConfig,
    showStartConfirm,
    setShowStartConfirm,
    showStopConfirm,
    setShowStopConfirm,
    startSchedule,
    stopSchedule,
  };
}

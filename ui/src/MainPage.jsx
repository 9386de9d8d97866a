import { useCallback, useEffect, useRef, useState } from 'react';
import { invokeCommand, joinPath, resourceDirectory } from './bridge.js';
import { errorMessage, errorText, formatLastPrintTime } from './format.js';
import { useTranslation } from './i18n.js';
import PdfPreview from './PdfPreview.jsx';
import { choosePrinter, readPrinterAnswer } from './printers.js';
import { StartConfirmDialog, StopConfirmDialog } from './ScheduleDialogs.jsx';
import { WEEKDAY_KEYS } from './schedule.js';
import { useEvent } from './useEvent.js';
import { useScheduleEditor } from './useScheduleEditor.js';
import { useSettingsWindowOpener } from './useSettingsWindowOpener.js';

export const PRINT_WAIT_TIMEOUT_MS = 30000;
const LOADING_FADE_MS = 400;

function GearIcon() {
  return (
    <svg width="20" height="20" viewBox="0 0 24 24" fill="none" stroke="currentColor"
      strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <circle cx="12" cy="12" r="3" />
      <path d="M19.4 15a1.65 1.65 0 0 0 .33 1.82l.06.06a2 2 0 1 1-2.83 2.83l-.06-.06a1.65 1.65 0 0 0-1.82-.33 1.65 1.65 0 0 0-1 1.51V21a2 2 0 1 1-4 0v-.09a1.65 1.65 0 0 0-1-1.51 1.65 1.65 0 0 0-1.82.33l-.06.06a2 2 0 1 1-2.83-2.83l.06-.06a1.65 1.65 0 0 0 .33-1.82 1.65 1.65 0 0 0-1.51-1H3a2 2 0 1 1 0-4h.09a1.65 1.65 0 0 0 1.51-1 1.65 1.65 0 0 0-.33-1.82l-.06-.06a2 2 0 1 1 2.83-2.83l.06.06a1.65 1.65 0 0 0 1.82.33h.01a1.65 1.65 0 0 0 1-1.51V3a2 2 0 1 1 4 0v.09a1.65 1.65 0 0 0 1 1.51 1.65 1.65 0 0 0 1.82-.33l.06-.06a2 2 0 1 1 2.83 2.83l-.06.06a1.65 1.65 0 0 0-.33 1.82v.01a1.65 1.65 0 0 0 1.51 1H21a2 2 0 1 1 0 4h-.09a1.65 1.65 0 0 0-1.51 1z" />
    </svg>
  );
}

function useLoadingScreenRemoval(initialLoading) {
  useEffect(() => {
    if (initialLoading) return undefined;
    const screen = document.getElementById('loading-screen');
    if (!screen) return undefined;
    screen.classList.add('fade-out');
    const timer = setTimeout(() => screen.remove(), LOADING_FADE_MS);
    return () => clearTimeout(timer);
  }, [initialLoading]);
}

// A choice that the list does not hold (a stored schedule may name one) is still shown as the
// chosen entry: the list must show what printing will use, not whichever entry comes first.
function Choice({ loading, loadingText, items, value, onChange, emptyText }) {
  if (loading) {
    return <p className="no-printer" style={{ opacity: 0.6 }}>{loadingText}</p>;
  }
  const shown = value && !items.includes(value) ? [value, ...items] : items;
  if (shown.length === 0) return <p className="no-printer">{emptyText}</p>;
  return (
    <select value={value} onChange={(e) => onChange(e.target.value)}>
      {shown.map((item, i) => (
        <option key={`${i}-${item}`} value={item}>
          {item}
        </option>
      ))}
    </select>
  );
}

export default function MainPage() {
  const { t, i18n } = useTranslation();
  const [printers, setPrinters] = useState([]);
  const [selectedPrinter, setSelectedPrinter] = useState('');
  const [documents, setDocuments] = useState([]);
  const [selectedDocument, setSelectedDocument] = useState('');
  const [status, setStatus] = useState('');
  const [printing, setPrinting] = useState(false);
  const [initialLoading, setInitialLoading] = useState(true);
  // The page's loads run: at mount, and again after each language change. A running schedule is
  // not sent meanwhile: a printer list that lacks the stored printer would replace it, and be sent,
  // just before the stored schedule that comes right after the list puts it back.
  const [loadsRunning, setLoadsRunning] = useState(true);
  const loadRun = useRef(0);
  const [lastPrint, setLastPrint] = useState(null);
  const printWaitTimer = useRef(null);
  const documentPath = selectedDocument ? `resources/${selectedDocument}` : '';

  const schedule = useScheduleEditor({
    t,
    language: i18n.language,
    loadsRunning,
    setStatus,
    selectedPrinter,
    selectedDocument,
    setSelectedPrinter,
    setSelectedDocument,
  });
  const { schedulerActive, loadSchedulerConfig } = schedule;

  const loadPrinters = useCallback(async () => {
    try {
      const answer = readPrinterAnswer(await invokeCommand('list_printers'));
      if (answer.kind === 'empty') return setStatus(t('printer.emptyApiResponse'));
      if (answer.kind === 'invalid') return setStatus(t('printer.invalidFormat'));
      const { names } = answer;
      setPrinters(names);
      setSelectedPrinter((current) => choosePrinter(current, names));
      setStatus(names.length ? t('printer.loaded', { count: names.length }) : t('printer.notDetectedHint'));
    } catch (error) {
      console.error('Failed to get printer list:', error);
      setStatus(t('printer.loadFailed', { err: errorText(error) }));
    }
  }, [t]);

  const loadDocuments = useCallback(async () => {
    try {
      const names = await invokeCommand('list_resources');
      setDocuments(names);
      setSelectedDocument((current) => (names.includes(current) ? current : (names[0] ?? '')));
    } catch (error) {
      console.error('Failed to load PDF files:', error);
      setStatus(t('document.loadFilesFailed', { err: errorText(error) }));
    }
  }, [t]);

  const loadLastPrint = useCallback(async () => {
    try {
      const info = await invokeCommand('get_last_print_info');
      setLastPrint(info ? { printer: info[1], formattedTime: formatLastPrintTime(info[0]) } : null);
    } catch (error) {
      console.error('Failed to load last print info:', error);
    }
  }, []);

  // initialLoad: the four loads are outstanding together; it runs again after a language change.
  useEffect(() => {
    const run = ++loadRun.current;
    setLoadsRunning(true);
    Promise.all([loadPrinters(), loadDocuments(), loadLastPrint(), loadSchedulerConfig()]).then(() => {
      setInitialLoading(false);
      if (loadRun.current === run) setLoadsRunning(false);
    });
    invokeCommand('set_language', { lang: i18n.language }).catch((error) =>
      console.error('Failed to sync language to backend:', error),
    );
    // The loads are rebuilt with each language, so the language need not be listed itself.
  }, [loadPrinters, loadDocuments, loadLastPrint, loadSchedulerConfig]);

  useLoadingScreenRemoval(initialLoading);

  const clearPrintWait = useCallback(() => {
    if (!printWaitTimer.current) return;
    clearTimeout(printWaitTimer.current);
    printWaitTimer.current = null;
  }, []);
  // A print answer that arrives after the page has gone must not start a wait nobody clears.
  const unmounted = useRef(false);
  useEffect(() => {
    unmounted.current = false;
    return () => {
      unmounted.current = true;
      clearPrintWait();
    };
  }, [clearPrintWait]);

  const startPrintWait = () => {
    clearPrintWait();
    if (unmounted.current) return;
    printWaitTimer.current = setTimeout(() => {
      printWaitTimer.current = null;
      setPrinting(false);
      setStatus(i18n.t('print.waitTimeout', { seconds: PRINT_WAIT_TIMEOUT_MS / 1000 }));
    }, PRINT_WAIT_TIMEOUT_MS);
  };

  const printNow = async () => {
    setPrinting(true);
    setStatus(t('print.inProgress'));
    try {
      const path = await joinPath(await resourceDirectory(), documentPath);
      await invokeCommand('print_pdf_async', { path, printer: selectedPrinter });
      setStatus(t('print.taskStarted'));
      startPrintWait();
    } catch (error) {
      console.error('Print failed:', error);
      setStatus(t('print.failed', { err: errorMessage(error) }));
      clearPrintWait();
      setPrinting(false);
    }
  };

  const onPrintCompleted = useCallback(
    (payload) => {
      loadLastPrint();
      if (payload?.source !== 'manual') return;
      clearPrintWait();
      setPrinting(false);
      setStatus(t('print.completed'));
    },
    [t, loadLastPrint, clearPrintWait],
  );
  useEvent('print-completed', onPrintCompleted);

  const openSettingsWindow = useSettingsWindowOpener(t);

  const statusText = status || t(schedulerActive ? 'scheduler.running' : 'scheduler.idleHint');
  const canPrint = Boolean(selectedPrinter && selectedDocument);

  return (
    <div className="app">
      <div className="left-panel">
        <div className="document-selector">
          <label>{t('document.selectLabel')}</label>
          <Choice
            loading={initialLoading}
            loadingText={t('document.searching')}
            items={documents}
            value={selectedDocument}
            onChange={setSelectedDocument}
            emptyText={t('document.notFound')}
          />
        </div>
        <div className="pdf-preview">
          <div className="pdf-preview-header">{t('document.preview')}</div>
          <div className="pdf-preview-container">
            {documentPath ? (
              <PdfPreview src={documentPath} />
            ) : (
              <div className="loading">{t('document.selectHint')}</div>
            )}
          </div>
        </div>
      </div>

      <div className="right-panel">
        <div className="right-panel-header">
          <h2 className="panel-title">{t('printer.selectLabel')}</h2>
          <button className="btn-settings" title={t('settings.title')} onClick={openSettingsWindow}>
            <GearIcon />
          </button>
        </div>

        <div className="printer-select">
          <label className="section-title">{t('printer.selectLabel')}</label>
          <Choice
            loading={initialLoading}
            loadingText={t('printer.detecting')}
            items={printers}
            value={selectedPrinter}
            onChange={setSelectedPrinter}
            emptyText={t('printer.notDetected')}
          />
          <button className="btn btn-secondary" style={{ marginTop: 8 }} onClick={loadPrinters}>
            {t('printer.refreshButton')}
          </button>
        </div>

        <div className="time-select">
          <label className="section-title">{t('scheduler.timeLabel')}</label>
          <input
            type="time"
            value={schedule.printTime}
            onChange={(e) => schedule.setPrintTime(e.target.value)}
          />
        </div>

        <div className="weekday-selector">
          <label className="section-title">{t('scheduler.weekdayLabel')}</label>
          <div className="weekday-buttons">
            {WEEKDAY_KEYS.map((key, i) => (
              <button
                key={key}
                className={`weekday-btn${schedule.weekdays[i] ? ' active' : ''}`}
                onClick={() => schedule.toggleWeekday(i)}
              >
                {t(`app.weekdays.${key}`)}
              </button>
            ))}
          </div>
        </div>

        {lastPrint && (
          <div className="last-print-info">
            {t('print.lastSuccess', { printer: lastPrint.printer, time: lastPrint.formattedTime })}
          </div>
        )}

        {schedule.nextPrint && (
          <div className="next-print-info">
            {t('scheduler.nextPrint', { time: schedule.nextPrint, printer: selectedPrinter })}
          </div>
        )}

        <div className="action-buttons">
          <button className="btn btn-primary" disabled={!canPrint || printing} onClick={printNow}>
            {printing ? t('print.printing') : t('print.button')}
          </button>
          {schedulerActive ? (
            <button className="btn btn-secondary" onClick={() => schedule.setShowStopConfirm(true)}>
              {t('scheduler.stopButton')}
            </button>
          ) : (
            <button
              className="btn btn-primary"
              disabled={!canPrint}
              onClick={() => schedule.setShowStartConfirm(true)}
            >
              {t('scheduler.startButton')}
            </button>
          )}
        </div>

        <div className={`status-bar${schedulerActive ? ' active' : ''}`}>{statusText}</div>
      </div>

      {schedule.showStartConfirm && (
        <StartConfirmDialog
          printer={selectedPrinter}
          document={selectedDocument}
          printTime={schedule.printTime}
          summary={schedule.weekdaySummary}
          onCancel={() => schedule.setShowStartConfirm(false)}
          onConfirm={() => {
            schedule.setShowStartConfirm(false);
            schedule.startSchedule();
          }}
        />
      )}
      {schedule.showStopConfirm && (
        <StopConfirmDialog
          onCancel={() => schedule.setShowStopConfirm(false)}
          onConfirm={() => {
            schedule.setShowStopConfirm(false);
            schedule.stopSchedule();
          }}
        />
      )}
    </div>
  );
}

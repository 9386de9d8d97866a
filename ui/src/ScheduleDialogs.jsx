import ConfirmOverlay from './ConfirmOverlay.jsx';
import { useTranslation } from './i18n.js';

function InfoLine({ label, value }) {
  return (
    <p>
      <span className="confirm-label">{label}</span>
      {value}
    </p>
  );
}

export function StartConfirmDialog({ printer, document, printTime, summary, onCancel, onConfirm }) {
  const { t } = useTranslation();
  return (
    <ConfirmOverlay onClose={onCancel}>
      <h3>{t('scheduler.confirmStartTitle')}</h3>
      <div className="confirm-info">
        <InfoLine label={t('scheduler.printer')} value={printer} />
        <InfoLine label={t('scheduler.document')} value={document || t('scheduler.notSelected')} />
        <InfoLine label={t('scheduler.time')} value={printTime} />
        <InfoLine label={t('scheduler.weekdays')} value={summary || t('scheduler.notSelected')} />
      </div>
      <div className="confirm-actions">
        <button className="btn btn-secondary" onClick={onCancel}>
          {t('scheduler.cancel')}
        </button>
        <button className="btn btn-primary" onClick={onConfirm}>
          {t('scheduler.confirmStart')}
        </button>
      </div>
      <p className="confirm-tip">{t('scheduler.startTip')}</p>
    </ConfirmOverlay>
  );
}

export function StopConfirmDialog({ onCancel, onConfirm }) {
  const { t } = useTranslation();
  return (
    <ConfirmOverlay onClose={onCancel}>
      <h3>{t('scheduler.confirmStopTitle')}</h3>
      <p className="confirm-stop-msg">{t('scheduler.confirmStopMessage')}</p>
      <div className="confirm-actions">
        <button className="btn btn-secondary" onClick={onCancel}>
          {t('scheduler.cancel')}
        </button>
        <button className="btn btn-danger" onClick={onConfirm}>
          {t('scheduler.confirmStop')}
        </button>
      </div>
    </ConfirmOverlay>
  );
}

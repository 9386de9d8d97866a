import ConfirmOverlay, { ConfirmActions } from './ConfirmOverlay.jsx';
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
      <ConfirmActions
        cancelLabel={t('scheduler.cancel')}
        confirmLabel={t('scheduler.confirmStart')}
        confirmClass="btn-primary"
        onCancel={onCancel}
        onConfirm={onConfirm}
      />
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
      <ConfirmActions
        cancelLabel={t('scheduler.cancel')}
        confirmLabel={t('scheduler.confirmStop')}
        confirmClass="btn-danger"
        onCancel={onCancel}
        onConfirm={onConfirm}
      />
    </ConfirmOverlay>
  );
}

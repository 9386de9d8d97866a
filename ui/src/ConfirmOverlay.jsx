/** A dialog box over the window; a click on the backdrop closes it, clicks inside do not. */
export default function ConfirmOverlay({ onClose, children }) {
  return (
    <div className="confirm-overlay" onClick={onClose}>
      <div className="confirm-dialog" onClick={(e) => e.stopPropagation()}>
        {children}
      </div>
    </div>
  );
}

/** The row of a dialog's two buttons: cancel, then the action in its own style. */
export function ConfirmActions({ cancelLabel, confirmLabel, confirmClass, onCancel, onConfirm }) {
  return (
    <div className="confirm-actions">
      <button className="btn btn-secondary" onClick={onCancel}>
        {cancelLabel}
      </button>
      <button className={`btn ${confirmClass}`} onClick={onConfirm}>
        {confirmLabel}
      </button>
    </div>
  );
}

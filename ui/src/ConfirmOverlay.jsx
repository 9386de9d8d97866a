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

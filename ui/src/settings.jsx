import { createRoot } from 'react-dom/client';
import './i18n.js';
import SettingsPage from './SettingsPage.jsx';
import './styles/settings.css';

createRoot(document.getElementById('root')).render(<SettingsPage />);

import './i18n.js';
import { mountPage } from './mountPage.js';
import SettingsPage from './SettingsPage.jsx';
import './styles/settings.css';

mountPage(<SettingsPage />);

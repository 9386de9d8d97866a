import './i18n.js';
import MainPage from './MainPage.jsx';
import { mountPage } from './mountPage.js';
import './styles/main.css';

mountPage(<MainPage />);

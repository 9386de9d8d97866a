import { createRoot } from 'react-dom/client';
import './i18n.js';
import MainPage from './MainPage.jsx';
import './styles/main.css';

createRoot(document.getElementById('root')).render(<MainPage />);

import { useEffect, useMemo, useState } from 'react';
import { usePdfiumEngine } from '@embedpdf/engines/react';
import { EmbedPDF } from '@embedpdf/core/react';
import { createPluginRegistration } from '@embedpdf/core';
import {
  DocumentContent,
  DocumentManagerPluginPackage,
} from '@embedpdf/plugin-document-manager/react';
import { ViewportPluginPackage, Viewport } from '@embedpdf/plugin-viewport/react';
import { ScrollPluginPackage, Scroller } from '@embedpdf/plugin-scroll/react';
import { RenderPluginPackage, RenderLayer } from '@embedpdf/plugin-render/react';
import { InteractionManagerPluginPackage } from '@embedpdf/plugin-interaction-manager/react';
import { ZoomPluginPackage, ZoomMode } from '@embedpdf/plugin-zoom/react';
import { useTranslation } from './i18n.js';
import { pdfiumWasmBlobUrl } from './pdfEngineAssets.js';

function EngineLoading() {
  const { t } = useTranslation();
  return <div className="loading">{t('document.pdfEngineLoading')}</div>;
}

function previewPlugins(src) {
  return [
    createPluginRegistration(DocumentManagerPluginPackage, {
      initialDocuments: [{ url: src }],
    }),
    createPluginRegistration(ViewportPluginPackage),
    createPluginRegistration(ScrollPluginPackage),
    createPluginRegistration(RenderPluginPackage),
    createPluginRegistration(InteractionManagerPluginPackage),
    createPluginRegistration(ZoomPluginPackage, { defaultZoomLevel: ZoomMode.FitWidth }),
  ];
}

function renderPage(documentId) {
  return ({ width, height, pageIndex }) => (
    <div style={{ width, height }}>
      <RenderLayer documentId={documentId} pageIndex={pageIndex} />
    </div>
  );
}

function DocumentPages({ documentId }) {
  return (
    <DocumentContent documentId={documentId}>
      {({ isLoaded }) =>
        isLoaded && (
          <Viewport
            documentId={documentId}
            style={{ width: '100%', height: '100%', backgroundColor: '#e9ecef' }}
          >
            <Scroller documentId={documentId} renderPage={renderPage(documentId)} />
          </Viewport>
        )
      }
    </DocumentContent>
  );
}

function PdfViewer({ src, wasmUrl }) {
  const { engine, isLoading } = usePdfiumEngine({ wasmUrl, fontFallback: null });
  const plugins = useMemo(() => previewPlugins(src), [src]);
  if (isLoading || !engine) return <EngineLoading />;
  return (
    <div className="pdf-preview-root">
      <EmbedPDF engine={engine} plugins={plugins}>
        {({ activeDocumentId }) =>
          activeDocumentId && <DocumentPages documentId={activeDocumentId} />
        }
      </EmbedPDF>
    </div>
  );
}

/** A read-only view of `src` (a URL relative to the page): its pages at the card's width. */
export default function PdfPreview({ src }) {
  const [wasmUrl, setWasmUrl] = useState(null);
  // Until the engine's module has been read, each new document tries again.
  useEffect(() => {
    if (wasmUrl) return undefined;
    let mounted = true;
    pdfiumWasmBlobUrl().then(
      (url) => mounted && setWasmUrl(url),
      (error) => console.error('Failed to load the PDF engine:', error),
    );
    return () => {
      mounted = false;
    };
  }, [src, wasmUrl]);
  if (!wasmUrl) return <EngineLoading />;
  return <PdfViewer src={src} wasmUrl={wasmUrl} />;
}

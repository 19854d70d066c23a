#include "ui/PreviewCtrl.h"

#include <QImage>
#include <QPainter>

#include "ui/LayoutDrawing.h"

CPreviewCtrl::CPreviewCtrl(QWidget* parent) : QWidget(parent)
{
    // Every paint covers the whole widget with the buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CPreviewCtrl::~CPreviewCtrl() = default;

void CPreviewCtrl::DrawLayout(const CDrillData* pJob)
{
    if (m_bBufferReady)
        RenderLayout(m_dcBuffer, m_rcClient, *pJob);
    repaint(); // synchronous: painted before we return
}

void CPreviewCtrl::paintEvent(QPaintEvent*)
{
    if (!m_bBufferReady) {
        m_dcBuffer.CreateMemoryDC();
        m_rcClient = CRect(0, 0, width(), height());
        // Failure is not retried: the widget then shows nothing of a buffer.
        if (m_bmpBuffer.Create(m_rcClient.Width(), m_rcClient.Height()))
            m_dcBuffer.SelectObject(&m_bmpBuffer);
        m_dcBuffer.FillSolidRect(m_rcClient, kMarginColor);
        m_bBufferReady = true;
    }
    if (!m_bmpBuffer.IsCreated() || m_bmpBuffer.Width() == 0 || m_bmpBuffer.Height() == 0)
        return;
    // The pixels are 0xFFRRGGBB words: QImage's RGB32, used in place.
    const QImage image(reinterpret_cast<const uchar*>(m_bmpBuffer.Bits()), m_bmpBuffer.Width(), m_bmpBuffer.Height(),
                       m_bmpBuffer.Width() * 4, QImage::Format_RGB32);
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

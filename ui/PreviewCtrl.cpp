#include "ui/PreviewCtrl.h"

#include "ui/LayoutDrawing.h"

CPreviewCtrl::CPreviewCtrl() = default;

CPreviewCtrl::~CPreviewCtrl() = default;

void CPreviewCtrl::DrawLayout(const CDrillData* pJob)
{
    if (m_bBufferReady)
        RenderLayout(m_dcBuffer, m_rcClient, *pJob);
    RedrawWindow(); // synchronous: painted before we return
}

void CPreviewCtrl::OnPaint()
{
    CPaintDC dc(this);
    const bool bFirst = !m_bBufferReady;
    if (bFirst) {
        m_dcBuffer.CreateMemoryDC();
        m_rcClient = GetClientRect();
        // Failure is not retried: the control then shows nothing of a buffer.
        if (m_bmpBuffer.Create(m_rcClient.Width(), m_rcClient.Height()))
            m_dcBuffer.SelectObject(&m_bmpBuffer);
        m_dcBuffer.FillSolidRect(m_rcClient, kMarginColor);
        m_bBufferReady = true;
    }
    if (m_bmpBuffer.IsCreated())
        dc.SetDIBitsToDevice(0, 0, m_bmpBuffer.Width(), m_bmpBuffer.Height(), m_bmpBuffer.Bits());
    if (bFirst && m_fnBufferReady)
        m_fnBufferReady();
}

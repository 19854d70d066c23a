// The layout preview: a static control of the main window that shows the
// whole job, scaled into its rectangle, through an off-screen buffer of its
// own, and paints itself from that buffer.
#pragma once

#include <functional>

#include "model/DrillData.h"
#include "platform/Raster.h"
#include "platform/window/Wnd.h"

class CPreviewCtrl : public CStatic
{
public:
    CPreviewCtrl();
    ~CPreviewCtrl() override;

    // Renders the job into the buffer and repaints the control before it
    // returns. Before the first paint there is no buffer: it draws nothing.
    // Only reads the job; keeps no pointer to it.
    void DrawLayout(const CDrillData* pJob);

    // Called once, right after the first paint has made the buffer: from then
    // on a drawing is kept.
    void SetBufferReadyHandler(std::function<void()> fnReady) { m_fnBufferReady = std::move(fnReady); }

    // Read-only views of the buffer, for tests.
    bool IsBufferReady() const { return m_bBufferReady; }
    const CBitmap& Buffer() const { return m_bmpBuffer; }
    const CDC& BufferDC() const { return m_dcBuffer; }
    const CRect& ClientRect() const { return m_rcClient; }

protected:
    // Creates the buffer on the first paint; every paint copies all of it.
    void OnPaint() override;

private:
    bool m_bBufferReady = false; // true from the first paint on
    CBitmap m_bmpBuffer;         // as large as the client area, selected into m_dcBuffer
    CDC m_dcBuffer;              // declared after the bitmap, so it goes first
    CRect m_rcClient;            // taken once at the first paint; left and top 0
    std::function<void()> m_fnBufferReady;
};

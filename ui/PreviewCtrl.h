// The layout preview: a widget that shows the whole job, scaled into its
// rectangle, through an off-screen buffer of its own.
#pragma once

#include <QWidget>

#include "model/DrillData.h"
#include "platform/Raster.h"

class CPreviewCtrl : public QWidget
{
    Q_OBJECT

public:
    explicit CPreviewCtrl(QWidget* parent = nullptr);
    ~CPreviewCtrl() override;

    // Renders the job into the buffer and repaints the widget before it
    // returns. Before the first paint there is no buffer: it draws nothing.
    // Only reads the job; keeps no pointer to it.
    void DrawLayout(const CDrillData* pJob);

    // Read-only views of the buffer, for tests.
    bool IsBufferReady() const { return m_bBufferReady; }
    const CBitmap& Buffer() const { return m_bmpBuffer; }
    const CDC& BufferDC() const { return m_dcBuffer; }
    const CRect& ClientRect() const { return m_rcClient; }

protected:
    // Creates the buffer on the first paint; every paint copies all of it.
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_bBufferReady = false; // true from the first paint on
    CBitmap m_bmpBuffer;         // as large as the client area, selected into m_dcBuffer
    CDC m_dcBuffer;              // declared after the bitmap, so it goes first
    CRect m_rcClient;            // taken once at the first paint; left and top 0
};

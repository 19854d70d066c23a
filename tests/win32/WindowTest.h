// What the Win32 window tests share: a main window run without a modal loop
// of its own (the tests' pump stands in for it), its chooser answered from a
// queue, files in a folder of the test's, the template's rectangles, the
// command line's picture of a file and the tooltips shown.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/PngDecode.h"
#include "tests/support/WindowCases.h"
#include "tests/win32/ModalAnswerer.h"
#include "tests/win32/WindowDriver.h"
#include "ui/MainDlg.h"

// A folder of its own, removed with the object.
class CTempFolder
{
public:
    CTempFolder();
    ~CTempFolder();
    // The path of a name in it (UTF-8), and a file of that name with the text.
    std::string Path(const std::string& strName) const;
    std::string Write(const std::string& strName, const std::string& strText) const;

private:
    std::wstring m_path;
};

class CWindowTest
{
public:
    CWindowTest();
    ~CWindowTest();

    std::string WriteFile(const std::string& strName, const char* szText) { return m_folder.Write(strName, szText); }
    std::string MissingFile() const { return m_folder.Path("missing.drl"); }

    // Presses "&..." with the chooser answering `path`, or cancelling.
    void Browse(const std::optional<std::string>& path);

    HWND Window() const { return m_pDlg->m_hWnd; }
    HWND Item(int nID) const { return GetDlgItem(m_pDlg->m_hWnd, nID); }

    // What the chooser saw at each run: its remembered file and filter index.
    struct ChooserRun {
        std::string strPathName;
        int nFilterIndex;
        std::vector<std::string> filterNames;
    };
    std::vector<ChooserRun> m_chooserRuns;

    CModalAnswerer m_answerer;
    std::unique_ptr<CMainDlg> m_pDlg;
    CTempFolder m_folder;

private:
    std::deque<std::optional<std::string>> m_choices;
};

// How many pixels of the picture have the colour (0x00BBGGRR).
int CountPixels(const CBitmap& bitmap, COLORREF colour);

// The first pixel where the window's client area, read back from it,
// differs from the picture (0x00BBGGRR), or "" when they are equal.
std::string CompareWithWindow(HWND hWnd, int nWidth, int nHeight, const std::vector<COLORREF>& picture);

// pertolan-cli's picture of a file: "render FILE --as-window" with the
// options given, decoded.
DecodedPng RenderWithCli(const std::string& strDrill, const std::vector<std::string>& options,
                         const CTempFolder& folder);

// Runs a program and gives its exit code; standard output and error go to
// *pOut and *pErr when given.
int RunProgram(const std::wstring& commandLine, std::string* pOut = nullptr, std::string* pErr = nullptr,
               int nTimeoutMs = 30000);

// A control's rectangle in the template, in dialog units.
struct TemplateRect {
    int nID;
    RECT rc;
};
std::vector<TemplateRect> TemplateRects(int nIDTemplate);

// The tooltip the window's tooltip control shows for a control, "" for none.
std::string ToolTipText(HWND hControl);

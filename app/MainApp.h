// CMainApp: the application. Its one object, theApp, is constructed during
// static initialisation; InitInstance runs the main window modally and
// returns false, so the program ends when that window closes.
#pragma once

#include "platform/window/WinApp.h"

class CMainApp : public CWinApp
{
public:
    CMainApp() = default;
    ~CMainApp() override = default;

    bool InitInstance() override;

    // The application's message map: ID_HELP goes to CWinApp::OnHelp.
    bool OnCmdMsg(UINT nID) override;
};

extern CMainApp theApp;

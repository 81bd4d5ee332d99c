// The report view as assistive technology reads it on Windows (Microsoft Active Accessibility).
#pragma once

#include <windows.h>

/// The answer to WM_GETOBJECT for the view: for OBJID_CLIENT an editable text object named
/// "Report" whose value is the view's WM_GETTEXT; 0 otherwise (the system's own object then).
LRESULT ReportViewAccessibleObject(HWND view, WPARAM wparam, LPARAM lparam);

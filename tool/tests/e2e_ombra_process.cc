/*
 * Starts Ombra.exe as a child process and lets a test watch it from outside: it waits for a
 * visible dialog with a given caption, for a window to vanish, or for the process to end. Window
 * waits poll every 50 ms up to a 30-second limit, and the exit wait blocks on the process handle
 * for the same limit. A failed start leaves the process information zeroed, so IsStarted reports
 * false and the destructor does nothing. Otherwise the destructor terminates a process still
 * running and closes both handles.
 */
#include "tests/e2e_ombra_process.h"

#include <cwchar>
#include <functional>

namespace {

// Generous: a fresh wine prefix makes the first start of a program slow.
constexpr DWORD kTimeoutMs = 30000;
constexpr DWORD kPollMs = 50;

// done is called before any deadline check, so a condition already met returns true at once; the
// deadline is checked only after a false answer, and past it the result is false without another
// try.
bool PollUntil(const std::function<bool()>& done) {
  const ULONGLONG end = GetTickCount64() + kTimeoutMs;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    Sleep(kPollMs);
  }
  return true;
}

// Carries the criteria into MatchDialog through the LPARAM of EnumWindows and brings back the
// match; found stays null when no window matches.
struct WindowSearch {
  DWORD processId;
  const wchar_t* caption;
  HWND found;
};

// Returning FALSE stops EnumWindows at the first match. "#32770" is the system dialog class, and
// the caption buffer holds 63 characters.
BOOL CALLBACK MatchDialog(HWND window, LPARAM search) {
  auto& wanted = *reinterpret_cast<WindowSearch*>(search);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  wchar_t windowClass[16] = {};
  wchar_t caption[64] = {};
  GetClassNameW(window, windowClass, 16);
  GetWindowTextW(window, caption, 64);
  // Dialogs are made visible only after their initialisation has filled
  // them.
  if (processId == wanted.processId && wcscmp(windowClass, L"#32770") == 0 &&
      wcscmp(caption, wanted.caption) == 0 && IsWindowVisible(window)) {
    wanted.found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

std::wstring OmbraProcess::ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, &path[0],
                                 static_cast<DWORD>(path.size())));
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"Ombra.exe";
}

OmbraProcess::OmbraProcess(const std::wstring& program) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // On failure the partly written process information is cleared, so IsStarted is false.
  if (!CreateProcessW(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &m_info)) {
    m_info = PROCESS_INFORMATION{};
  }
}

OmbraProcess::~OmbraProcess() {
  if (!IsStarted()) return;
  // A zero-length wait that times out means the process still runs; the destructor waits for the
  // termination before closing the handles.
  if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(m_info.hProcess, 1);
    WaitForSingleObject(m_info.hProcess, kTimeoutMs);
  }
  CloseHandle(m_info.hThread);
  CloseHandle(m_info.hProcess);
}

HWND OmbraProcess::WaitForDialog(const wchar_t* caption) const {
  WindowSearch search{m_info.dwProcessId, caption, nullptr};
  // The result of PollUntil is ignored because search.found already tells success apart from
  // timeout.
  PollUntil([&] {
    EnumWindows(&MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  });
  // WaitForInputIdle runs only after a match, so the caller gets the dialog once the program waits
  // for input.
  if (search.found != nullptr) WaitForInputIdle(m_info.hProcess, kTimeoutMs);
  return search.found;
}

bool OmbraProcess::WaitForClosed(HWND window) const {
  return PollUntil([&] { return !IsWindow(window); });
}

// Returns false if the process has not ended within kTimeoutMs or its exit code cannot be read.
bool OmbraProcess::WaitForExit(DWORD* exitCode) const {
  if (WaitForSingleObject(m_info.hProcess, kTimeoutMs) != WAIT_OBJECT_0) {
    return false;
  }
  return GetExitCodeProcess(m_info.hProcess, exitCode) != FALSE;
}

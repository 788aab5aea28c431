#ifndef OMBRA_TESTS_E2E_OMBRA_PROCESS_H_
#define OMBRA_TESTS_E2E_OMBRA_PROCESS_H_

#include <windows.h>

#include <string>

// Ombra.exe started for one test; still running when the object goes, it
// is terminated.
class OmbraProcess {
 public:
  explicit OmbraProcess(const std::wstring& program);
  OmbraProcess(const OmbraProcess&) = delete;
  OmbraProcess& operator=(const OmbraProcess&) = delete;
  ~OmbraProcess();

  // Ombra.exe beside the running test program.
  static std::wstring ProgramPath();
  bool IsStarted() const { return m_info.hProcess != nullptr; }

  // The program's visible dialog window with this caption, once it waits
  // for input; null when none shows up in time.
  HWND WaitForDialog(const wchar_t* caption) const;
  // True once `window` is gone.
  bool WaitForClosed(HWND window) const;
  // True when the program ended in time; its exit code goes to `exitCode`.
  bool WaitForExit(DWORD* exitCode) const;

 private:
  PROCESS_INFORMATION m_info{};
};

#endif  // OMBRA_TESTS_E2E_OMBRA_PROCESS_H_

#ifndef OMBRA_WIN32_STAND_INS_H_
#define OMBRA_WIN32_STAND_INS_H_

// The application start-up calls these the way any dialog program does; the
// program's dialogs use no feature behind them, so each does only what the
// program can see of it.

// Serves the shell's tree and list controls; the dialogs host none, so it
// holds nothing.
class CShellManager {};

class CMFCVisualManager;

// Names a visual manager class by how to make one.
struct CRuntimeClass {
  CMFCVisualManager* (*CreateObject)();
};

// Draws the frame and controls of the program's windows. The one manager
// kind in use draws with the system's own look, which is what the dialogs
// show anyway, so a manager is only made, kept and released.
class CMFCVisualManager {
 public:
  virtual ~CMFCVisualManager() = default;

  // Replaces the current manager with a new one of `managerClass`.
  static void SetDefaultManager(const CRuntimeClass* managerClass);
  // The current manager, or null before SetDefaultManager and after
  // ControlBarCleanUp.
  static CMFCVisualManager* GetInstance();
};

class CMFCVisualManagerWindows : public CMFCVisualManager {
 public:
  static const CRuntimeClass kRuntimeClass;
};

#define RUNTIME_CLASS(name) (&name::kRuntimeClass)

// Enables hosting of ActiveX controls; the dialogs host none.
void AfxEnableControlContainer();

// Releases what the visual manager holds.
void ControlBarCleanUp();

#endif  // OMBRA_WIN32_STAND_INS_H_

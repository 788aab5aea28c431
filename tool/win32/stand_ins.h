#ifndef OMBRA_WIN32_STAND_INS_H_
#define OMBRA_WIN32_STAND_INS_H_

// The application start-up makes these calls the way any dialog program of
// the class library does. The program's dialogs use no feature behind them,
// so there is nothing for them to do.

// Serves the shell's tree and list controls; the dialogs host none.
class CShellManager {};

// Names a class at run time.
struct CRuntimeClass {
  const char* m_lpszClassName;
};

#define RUNTIME_CLASS(name) (&name::classInfo)

// Chooses how frames and controls are drawn. This layer draws everything
// with the system's own look, which is the look the one manager in use
// stands for, so choosing it changes nothing.
class CMFCVisualManager {
 public:
  static void SetDefaultManager(const CRuntimeClass*) {}
};

class CMFCVisualManagerWindows : public CMFCVisualManager {
 public:
  static constexpr CRuntimeClass classInfo{"CMFCVisualManagerWindows"};
};

// Enables hosting of ActiveX controls; the dialogs host none.
inline void AfxEnableControlContainer() {}

// Releases what the control bars and visual managers hold; there are none.
inline void ControlBarCleanUp() {}

#endif  // OMBRA_WIN32_STAND_INS_H_

// The program's entry point. Kept out of the layer's library: the C runtime
// asks for WinMain only after the libraries have been searched, so it must
// come in as an object of the program itself.
#include <windows.h>

#include "win32/app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Dialog programs do all their work inside InitInstance; there is no
  // message loop of the application's own to run after it.
  if (CWinApp* app = AfxGetApp()) app->InitInstance();
  return 0;
}

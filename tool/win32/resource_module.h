#ifndef OMBRA_WIN32_RESOURCE_MODULE_H_
#define OMBRA_WIN32_RESOURCE_MODULE_H_

#include <windows.h>

// The module whose resources the dialogs, strings and icons come from: the
// program itself, which carries every resource it shows.
inline HINSTANCE AfxGetResourceHandle() { return GetModuleHandleW(nullptr); }

#endif  // OMBRA_WIN32_RESOURCE_MODULE_H_

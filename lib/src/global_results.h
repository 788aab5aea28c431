// Process-wide results the host reads after a call. No lock guards them: the
// host calls into the library from one thread at a time.
#ifndef TESSOR_GLOBAL_RESULTS_H
#define TESSOR_GLOBAL_RESULTS_H

#include <string>

extern std::u16string g_lastErrorMessage;
extern std::u16string g_finalOutputPath;
extern std::u16string g_fileMD5;
extern bool g_isInitialized;

#endif

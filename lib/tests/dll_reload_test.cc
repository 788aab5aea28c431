// A plugin-style host: it loads TessorLib.dll, runs one encryption and frees
// the DLL again, over and over. Whatever a load leaves behind shows as a
// working set that grows with every cycle, and a TLS index it keeps as a
// first free index that climbs (the process has only 1,088 of them).
#define PSAPI_VERSION 2
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "test_support.h"

namespace tessor::testing {
namespace {

// Cycles 0 to 199; the first ones fill caches of the host and of wine that
// stay, so the growth is taken from cycle 20 on.
constexpr int kCycles = 200;
constexpr int kSettledCycle = 20;
constexpr double kMaxGrowthPerCycle = 4096;

std::wstring DllBesideProgram() {
  wchar_t program[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring path(program, length);
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"TessorLib.dll";
}

size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return counters.WorkingSetSize;
}

// The lowest TLS index free now, which the system hands out next.
DWORD FirstFreeTlsIndex() {
  const DWORD index = TlsAlloc();
  if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
  return index;
}

void CopyText(const std::string& utf8, TessorChar* into, size_t units) {
  const HostString text = HostText(utf8);
  ASSERT_LT(text.size(), units);
  std::memcpy(into, text.c_str(), (text.size() + 1) * sizeof(TessorChar));
}

template <typename Function>
Function Export(HMODULE dll, const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// The codes of one cycle: load, initialize, encrypt, clean up, free.
struct CycleResult {
  bool loaded = false;
  int initialize = -1;
  int encrypt = -1;
  std::string output;  // the run's final path
  bool freed = false;
};

CycleResult RunCycle(const std::wstring& dllPath,
                     const tagEncryptParams& params) {
  CycleResult result;
  const HMODULE dll = LoadLibraryW(dllPath.c_str());
  result.loaded = dll != nullptr;
  if (dll == nullptr) return result;
  result.initialize = Export<int(TESSOR_CALL*)()>(dll, "InitializeTessor")();
  result.encrypt = Export<int(TESSOR_CALL*)(const tagEncryptParams*)>(
      dll, "EncryptVideo")(&params);
  result.output = Utf8(
      Export<const TessorChar*(TESSOR_CALL*)()>(dll, "GetFinalOuptPath")());
  Export<void(TESSOR_CALL*)()>(dll, "CleanupTessor")();
  // Unloaded for real: a DLL that pinned itself would look flat.
  result.freed =
      FreeLibrary(dll) && GetModuleHandleW(dllPath.c_str()) == nullptr;
  return result;
}

class DllReload : public ScratchDir {};

TEST_F(DllReload, LoadAndFreeKeepTheWorkingSetAndTlsIndexesFlat) {
  const std::string input = Path("sample.mp4");
  ASSERT_TRUE(MakeSample(input));
  tagEncryptParams params{};
  params.deleteSourceFile = false;
  CopyText(input, params.inputPath, std::size(params.inputPath));
  CopyText(Dir(), params.outputDirectory, std::size(params.outputDirectory));
  CopyText("reload", params.password, std::size(params.password));
  const std::wstring dllPath = DllBesideProgram();

  size_t settled = 0;
  size_t last = 0;
  DWORD settledTlsIndex = 0;
  DWORD lastTlsIndex = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    const CycleResult result = RunCycle(dllPath, params);
    ASSERT_TRUE(result.loaded) << "cycle " << cycle << ": " << GetLastError();
    ASSERT_EQ(result.initialize, 0) << "cycle " << cycle;
    ASSERT_EQ(result.encrypt, 0) << "cycle " << cycle;
    ASSERT_TRUE(result.freed) << "cycle " << cycle;
    // The next run may take the same name.
    ASSERT_TRUE(DeleteFileW(HostText(result.output).c_str())) << result.output;
    if (cycle == kSettledCycle) {
      settled = WorkingSet();
      settledTlsIndex = FirstFreeTlsIndex();
    }
    if (cycle == kCycles - 1) {
      last = WorkingSet();
      lastTlsIndex = FirstFreeTlsIndex();
    }
  }
  const double growth =
      (static_cast<double>(last) - static_cast<double>(settled)) /
      (kCycles - 1 - kSettledCycle);
  std::printf("working set growth: %.0f bytes per cycle\n", growth);
  EXPECT_LE(growth, kMaxGrowthPerCycle);
  ASSERT_NE(lastTlsIndex, TLS_OUT_OF_INDEXES);
  EXPECT_LE(lastTlsIndex, settledTlsIndex)
      << "TLS indexes kept by the unloaded DLL";
}

}  // namespace
}  // namespace tessor::testing

/* Encrypts one video file: encrypt_video INPUT OUTPUT_DIRECTORY PASSWORD
 * [--delete-source]; the last deletes the input after a finished run.
 * Shows the run's progress as a bar and prints the result code, then the
 * final path and digest, or the last error text. */
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include "tessorlib.h"

enum { kBarWidth = 40 };

/* The exports this host calls. A Windows host loads the DLL and finds them
 * by name; elsewhere the linker binds them. */
typedef struct Library {
  int(TESSOR_CALL* InitializeTessor)(void);
  void(TESSOR_CALL* CleanupTessor)(void);
  int(TESSOR_CALL* EncryptVideo)(const tagEncryptParams*);
  const TessorChar*(TESSOR_CALL* GetFinalOuptPath)(void);
  const TessorChar*(TESSOR_CALL* GetFileMD5)(void);
  const TessorChar*(TESSOR_CALL* GetLastErrorMessage)(void);
} Library;

#ifdef _WIN32
#define FIND(lib, module, name)                                           \
  ((lib)->name = (__typeof__((lib)->name))(void (*)(void))GetProcAddress( \
       (module), #name)) != NULL

static int load_library(Library* lib) {
  HMODULE module = LoadLibraryW(L"TessorLib.dll");
  return module != NULL && FIND(lib, module, InitializeTessor) &&
         FIND(lib, module, CleanupTessor) && FIND(lib, module, EncryptVideo) &&
         FIND(lib, module, GetFinalOuptPath) && FIND(lib, module, GetFileMD5) &&
         FIND(lib, module, GetLastErrorMessage);
}

/* Argument index as typed: the narrow arguments of a Windows program are in
 * its ANSI code page, which cannot hold every name. */
static int argument_utf16(char** argv, int index, TessorChar* out,
                          size_t units) {
  (void)argv;
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  const int fits = args != NULL && index < count && wcslen(args[index]) < units;
  if (fits) wcscpy(out, args[index]);
  LocalFree(args);
  return fits;
}

/* 0 when it does not fit. */
static int to_utf8(const TessorChar* text, char* out, size_t bytes) {
  return WideCharToMultiByte(CP_UTF8, 0, text, -1, out, (int)bytes, NULL,
                             NULL) != 0;
}
#else
static int load_library(Library* lib) {
  lib->InitializeTessor = InitializeTessor;
  lib->CleanupTessor = CleanupTessor;
  lib->EncryptVideo = EncryptVideo;
  lib->GetFinalOuptPath = GetFinalOuptPath;
  lib->GetFileMD5 = GetFileMD5;
  lib->GetLastErrorMessage = GetLastErrorMessage;
  return 1;
}

/* Converts a NUL-terminated text between encodings into out (outBytes);
 * 0 when it does not fit or is not valid. */
static int convert(const char* to, const char* from, const char* in,
                   size_t inBytes, char* out, size_t outBytes) {
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) return 0;
  char* source = (char*)in;
  size_t left = outBytes;
  const size_t done = iconv(cd, &source, &inBytes, &out, &left);
  iconv_close(cd);
  return done != (size_t)-1;
}

static int argument_utf16(char** argv, int index, TessorChar* out,
                          size_t units) {
  return convert("UTF-16LE", "UTF-8", argv[index], strlen(argv[index]) + 1,
                 (char*)out, units * sizeof(TessorChar));
}

static int to_utf8(const TessorChar* text, char* out, size_t bytes) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return convert("UTF-8", "UTF-16LE", (const char*)text,
                 (n + 1) * sizeof(TessorChar), out, bytes);
}
#endif

static void print_utf16(const char* label, const TessorChar* text) {
  char buffer[4096];
  if (!to_utf8(text, buffer, sizeof(buffer))) strcpy(buffer, "(unprintable)");
  printf("%s%s\n", label, buffer);
}

/* The packet loop reports percentages of 100; the closing reports give
 * current equal to total, which the bar shows as full. */
static void show_progress(uint32_t current, uint32_t total,
                          const TessorChar* message, void* userData) {
  (void)userData;
  const unsigned filled =
      total == 0 ? 0 : (unsigned)((uint64_t)current * kBarWidth / total);
  char bar[kBarWidth + 1];
  for (unsigned i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kBarWidth] = 0;
  char text[1024];
  if (!to_utf8(message, text, sizeof(text))) text[0] = 0;
  fprintf(stderr, "\r[%s] %3u%% %s\033[K", bar,
          total == 0 ? 0 : (unsigned)((uint64_t)current * 100 / total), text);
  fflush(stderr);
}

int main(int argc, char** argv) {
  const int deleteSource =
      argc == 5 && strcmp(argv[4], "--delete-source") == 0;
  if (argc != 4 && !deleteSource) {
    fprintf(stderr,
            "usage: %s INPUT OUTPUT_DIRECTORY PASSWORD [--delete-source]\n",
            argv[0]);
    return 2;
  }
  static tagEncryptParams params;
  params.progressCallback = show_progress;
  params.deleteSourceFile = deleteSource;
  Library lib;
  if (!load_library(&lib)) {
    fprintf(stderr, "cannot load TessorLib\n");
    return 2;
  }
  if (!argument_utf16(argv, 1, params.inputPath, 512) ||
      !argument_utf16(argv, 2, params.outputDirectory, 512) ||
      !argument_utf16(argv, 3, params.password, 128)) {
    fprintf(stderr, "an argument is too long or not UTF-8\n");
    return 2;
  }

  lib.InitializeTessor();
  const int code = lib.EncryptVideo(&params);
  fprintf(stderr, "\n");
  printf("code: %d\n", code);
  if (code == 0) {
    print_utf16("output: ", lib.GetFinalOuptPath());
    print_utf16("digest: ", lib.GetFileMD5());
  } else {
    print_utf16("error: ", lib.GetLastErrorMessage());
  }
  lib.CleanupTessor();
  return code == 0 ? 0 : 1;
}

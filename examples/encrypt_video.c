/* Encrypts one video file: encrypt_video INPUT OUTPUT_DIRECTORY PASSWORD.
 * Shows the run's progress as a bar and prints the result code, then the
 * final path and digest, or the last error text. */
#include <iconv.h>
#include <stdio.h>
#include <string.h>

#include "tessorlib.h"

enum { kBarWidth = 40 };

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

static size_t utf16_bytes(const TessorChar* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return (n + 1) * sizeof(TessorChar);
}

static int to_utf16(const char* text, TessorChar* out, size_t units) {
  return convert("UTF-16LE", "UTF-8", text, strlen(text) + 1, (char*)out,
                 units * sizeof(TessorChar));
}

static void print_utf16(const char* label, const TessorChar* text) {
  char buffer[4096];
  if (!convert("UTF-8", "UTF-16LE", (const char*)text, utf16_bytes(text),
               buffer, sizeof(buffer))) {
    strcpy(buffer, "(unprintable)");
  }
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
  if (!convert("UTF-8", "UTF-16LE", (const char*)message, utf16_bytes(message),
               text, sizeof(text))) {
    text[0] = 0;
  }
  fprintf(stderr, "\r[%s] %3u%% %s\033[K", bar,
          total == 0 ? 0 : (unsigned)((uint64_t)current * 100 / total), text);
  fflush(stderr);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s INPUT OUTPUT_DIRECTORY PASSWORD\n", argv[0]);
    return 2;
  }
  static tagEncryptParams params;
  params.progressCallback = show_progress;
  if (!to_utf16(argv[1], params.inputPath, 512) ||
      !to_utf16(argv[2], params.outputDirectory, 512) ||
      !to_utf16(argv[3], params.password, 128)) {
    fprintf(stderr, "an argument is too long or not UTF-8\n");
    return 2;
  }

  InitializeTessor();
  const int code = EncryptVideo(&params);
  fprintf(stderr, "\n");
  printf("code: %d\n", code);
  if (code == 0) {
    print_utf16("output: ", GetFinalOuptPath());
    print_utf16("digest: ", GetFileMD5());
  } else {
    print_utf16("error: ", GetLastErrorMessage());
  }
  CleanupTessor();
  return code == 0 ? 0 : 1;
}

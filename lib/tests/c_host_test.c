/* Built as C: proves the header is C and the exports link by bare name. */
#include <stdio.h>

#include "tessorlib.h"

static int same_text(const TessorChar* a, const TessorChar* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

int main(void) {
  static const TessorChar kSuccess[] = u"操作成功";
  CVideoProcessor* processor = CreateVideoProcessor();
  int failures = 0;

  failures += !same_text(GetErrorContent(0), kSuccess);
  failures += GetErrorDescription(0) != GetErrorContent(0);
  failures += GetLastErrorMessage()[0] != 0;
  failures += GetFinalOuptPath()[0] != 0;
  failures += GetFileMD5()[0] != 0;
  failures += InitializeTessor() != 0;
  CleanupTessor();
  failures += processor == NULL;

  /* Every other export by its bare name; null arguments are refused. */
  static const TessorChar kNull[] = u"参数不能为空";
  tagVideoFileInfo info;
  int count = 0;
  failures += EncryptVideo(NULL) != 1;
  failures += !same_text(GetLastErrorMessage(), kNull);
  failures += EncryptVideoFile(NULL) != 1;
  failures += VideoProcessor_EncryptVideo(processor, NULL) != 1;
  failures += BatchEncryptFiles(NULL, 0, NULL, NULL, NULL) != 1;
  failures += FileMD5(NULL)[0] != 0;
  failures += GetVideoFileInfo(NULL, &info) != 1;
  failures += GetVideoInfo(NULL, &info) != 1;
  failures += GetVideoKeyFrameCount(NULL, &count) != 1;
  failures += VideoProcessor_GetFileInfo(processor, NULL, &info) != 1;
  DestroyVideoProcessor(processor);
  DestroyVideoProcessor(NULL);

  if (failures) {
    fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  /* The line the Windows test runner takes as the program's own result. */
  puts("c_host_test: every check passed");
  return 0;
}

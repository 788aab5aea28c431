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
  failures += InitializeTessor() != 0;
  CleanupTessor();
  failures += processor == NULL;
  DestroyVideoProcessor(processor);
  DestroyVideoProcessor(NULL);

  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures != 0;
}

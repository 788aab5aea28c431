// Several files under one password, each as its own EncryptVideo call.
#include <cstring>
#include <string>

#include "cipher.h"
#include "global_results.h"
#include "tessorlib.h"

namespace {

template <size_t N>
bool FitsField(const TessorChar* text, const TessorChar (&)[N]) {
  return std::char_traits<TessorChar>::length(text) < N;
}

// Empty when the entry fits the record, else why it cannot run.
std::u16string EntryFault(const TessorChar* path, const TessorChar* password,
                          const tagEncryptParams& record) {
  if (path == nullptr) return u"输入文件路径为空";
  if (!FitsField(path, record.inputPath)) return u"输入文件路径过长";
  if (!FitsField(password, record.password)) return u"密码过长";
  return std::u16string();
}

template <size_t N>
void CopyField(TessorChar (&field)[N], const TessorChar* text) {
  std::memcpy(field, text,
              (std::char_traits<TessorChar>::length(text) + 1) * sizeof(*text));
}

}  // namespace

extern "C" int BatchEncryptFiles(const TessorChar* const* files, int count,
                                 const TessorChar* password,
                                 ProgressCallback callback, void* userData) {
  if (files == nullptr || count <= 0 || password == nullptr) {
    g_lastErrorMessage = u"批处理参数错误";
    return InvalidParameter;
  }
  int succeeded = 0;
  for (int i = 0; i < count; ++i) {
    tagEncryptParams record;
    std::memset(&record, 0, sizeof(record));
    // An entry that cannot be placed in the record fails alone.
    const std::u16string fault = EntryFault(files[i], password, record);
    if (!fault.empty()) {
      g_lastErrorMessage = fault;
      continue;
    }
    CopyField(record.inputPath, files[i]);
    CopyField(record.password, password);
    record.progressCallback = callback;
    record.userData = userData;
    if (EncryptVideo(&record) == Success) ++succeeded;
    tessor::WipeMemory(record.password, sizeof(record.password));
  }
  return succeeded == count ? Success : InvalidParameter;
}

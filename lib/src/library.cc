// Start-up, error texts and the process-wide results.
#include <cstddef>
#include <iterator>

extern "C" {
#include <libavformat/avformat.h>
}

#include "global_results.h"
#include "host_text.h"
#include "tessorlib.h"

std::u16string g_lastErrorMessage;
std::u16string g_finalOutputPath;
std::u16string g_fileMD5;
bool g_isInitialized = false;

namespace {

const char16_t* const kErrorTexts[] = {
    u"操作成功",
    u"参数错误",
    u"打开输入文件失败",
    u"获取流信息失败",
    u"没有视频流",
    u"没有音频流",
    u"打开解码器失败",
    u"打开编码器失败",
    u"内存分配失败",
    u"创建输出文件失败",
    u"写入文件头失败",
    u"加密失败",
    u"解密失败",
    u"格式不支持",
    u"文件已存在",
    u"密码无效",
    u"输入文件无效或已损坏",
};
static_assert(std::size(kErrorTexts) == InvalidInputFile + 1,
              "one text per error code");

// The records as a host's compiler lays them out for the platform, 64-bit
// or 32-bit (there a 64-bit integer in a record is 8-aligned, as Windows
// compilers place it): a host built apart must agree byte for byte.
constexpr size_t kPointer = sizeof(void*);
static_assert(offsetof(tagEncryptParams, progressCallback) == kPointer);
static_assert(offsetof(tagEncryptParams, userData) == 2 * kPointer);
static_assert(offsetof(tagEncryptParams, deleteSourceFile) == 3 * kPointer);
static_assert(offsetof(tagEncryptParams, inputPath) == 3 * kPointer + 2);
static_assert(offsetof(tagEncryptParams, outputDirectory) ==
              3 * kPointer + 2 + 1024);
static_assert(offsetof(tagEncryptParams, password) == 3 * kPointer + 2 + 2048);
static_assert(sizeof(tagEncryptParams) == (kPointer == 8 ? 2336 : 2320));
static_assert(offsetof(tagVideoFileInfo, fileSize) == 8);
static_assert(offsetof(tagVideoFileInfo, width) == 16);
static_assert(offsetof(tagVideoFileInfo, reserved) == 32);
static_assert(offsetof(tagVideoFileInfo, formatName) == 36);
static_assert(offsetof(tagVideoFileInfo, codecName) == 100);
static_assert(offsetof(tagVideoFileInfo, creationTime) == 164);
static_assert(offsetof(tagVideoFileInfo, modificationTime) == 292);
static_assert(sizeof(tagVideoFileInfo) == 424);

}  // namespace

extern "C" {

int InitializeTessor(void) {
  if (g_isInitialized) return Success;
  try {
    avformat_network_init();
    g_isInitialized = true;
    return Success;
  } catch (...) {
    g_lastErrorMessage = u"初始化失败";
    return InvalidParameter;
  }
}

void CleanupTessor(void) {
  if (g_isInitialized) avformat_network_deinit();
  g_lastErrorMessage.clear();
  g_isInitialized = false;
}

const TessorChar* GetErrorContent(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kErrorTexts))) {
    return tessor::ToHost(u"未知错误");
  }
  return tessor::ToHost(kErrorTexts[code]);
}

// A second name for the same function, not a second body.
const TessorChar* GetErrorDescription(int code)
    __attribute__((alias("GetErrorContent"), copy(GetErrorContent)));

const TessorChar* GetLastErrorMessage(void) {
  return tessor::ToHost(g_lastErrorMessage.c_str());
}

const TessorChar* GetFinalOuptPath(void) {
  return tessor::ToHost(g_finalOutputPath.c_str());
}

const TessorChar* GetFileMD5(void) { return tessor::ToHost(g_fileMD5.c_str()); }
}

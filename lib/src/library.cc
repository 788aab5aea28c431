// Start-up, error texts and the process-wide results.
#include <iterator>

extern "C" {
#include <libavformat/avformat.h>
}

#include "global_results.h"
#include "tessorlib.h"

std::u16string g_lastErrorMessage;
std::u16string g_finalOutputPath;
std::u16string g_fileMD5;
bool g_isInitialized = false;

namespace {

const char16_t* const kErrorTexts[] = {
    u"操作成功",         u"参数错误",       u"打开输入文件失败",
    u"获取流信息失败",   u"没有视频流",     u"没有音频流",
    u"打开解码器失败",   u"打开编码器失败", u"内存分配失败",
    u"创建输出文件失败", u"写入文件头失败", u"加密失败",
    u"解密失败",         u"格式不支持",     u"文件已存在",
    u"密码无效",         u"输入文件无效或已损坏",
};
static_assert(std::size(kErrorTexts) == InvalidInputFile + 1,
              "one text per error code");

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
    return u"未知错误";
  }
  return kErrorTexts[code];
}

// A second name for the same function, not a second body.
const TessorChar* GetErrorDescription(int code)
    __attribute__((alias("GetErrorContent")));

const TessorChar* GetLastErrorMessage(void) {
  return g_lastErrorMessage.c_str();
}

const TessorChar* GetFinalOuptPath(void) { return g_finalOutputPath.c_str(); }

const TessorChar* GetFileMD5(void) { return g_fileMD5.c_str(); }

}

#include "local_file.h"

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

#include "ffmpeg_ptr.h"
#include "platform.h"

namespace tessor {
namespace {
constexpr char kFileProtocolOnly[] = "file";

// FFmpeg's file protocol would wait in its open for a FIFO's writer; the
// library's own open refuses anything but a regular file at once. 0 or an
// FFmpeg error code.
int RequireRegularFile(const std::string& path) {
  return OpenFileForReading(Utf8ToWide(path)) ? 0 : AVERROR(errno);
}

// avio_open2 on the file at path alone, with the caller's further options.
int OpenFileIo(AVIOContext** io, const std::string& path, int flags,
               Dictionary& options) {
  options.Set("protocol_whitelist", kFileProtocolOnly);
  return avio_open2(io, LocalFileUrl(path).c_str(), flags, nullptr,
                    options.Address());
}
}  // namespace

std::string LocalFileUrl(const std::string& path) { return "file:" + path; }

bool LocalFilePath(const char* url, std::string& path) {
  const std::string prefix = LocalFileUrl("");
  if (url == nullptr || std::strncmp(url, prefix.c_str(), prefix.size()) != 0) {
    return false;
  }
  path = url + prefix.size();
  return true;
}

int OpenLocalInput(AVFormatContext** context, const std::string& path,
                   AVDictionary** options, const AVInputFormat* format) {
  const int refused = RequireRegularFile(path);
  if (refused != 0) {
    // As avformat_open_input does on failure: a context the caller
    // allocated (to set its flags) is freed.
    avformat_free_context(*context);
    *context = nullptr;
    return refused;
  }
  Dictionary own;
  AVDictionary** used = options != nullptr ? options : own.Address();
  av_dict_set(used, "protocol_whitelist", kFileProtocolOnly, 0);
  return avformat_open_input(context, LocalFileUrl(path).c_str(), format,
                             used);
}

int OpenLocalReader(AVIOContext** io, const std::string& path) {
  const int refused = RequireRegularFile(path);
  if (refused != 0) return refused;
  Dictionary options;
  return OpenFileIo(io, path, AVIO_FLAG_READ, options);
}

int OpenLocalOutput(AVIOContext** io, const std::string& path) {
  Dictionary options;
  // The run writes into the file its naming created; should another file
  // have taken that name, it must not be emptied.
  options.Set("truncate", "0");
  return OpenFileIo(io, path, AVIO_FLAG_WRITE, options);
}

}  // namespace tessor

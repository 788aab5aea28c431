// Every file the library opens is a local file. FFmpeg would read a name like
// "http://..." or "concat:a|b" as a protocol, so paths are always passed as
// file URLs and only the file protocol is allowed.
#ifndef TESSOR_LOCAL_FILE_H
#define TESSOR_LOCAL_FILE_H

#include <string>

struct AVDictionary;
struct AVFormatContext;
struct AVInputFormat;
struct AVIOContext;

namespace tessor {

std::string LocalFileUrl(const std::string& path);
// The path of a file opened by its local-file URL; false for any other URL.
bool LocalFilePath(const char* url, std::string& path);

// avformat_open_input on the regular file at path; anything else fails at
// once and, like a failed avformat_open_input, frees *context. options (may
// be null) are the caller's probing options, to which the whitelist is
// added; a format, when given, is used without probing.
int OpenLocalInput(AVFormatContext** context, const std::string& path,
                   AVDictionary** options,
                   const AVInputFormat* format = nullptr);

// avio_open2 for reading the regular file at path; anything else fails at
// once.
int OpenLocalReader(AVIOContext** io, const std::string& path);

// avio_open2 for writing the file at path, created when missing and never
// truncated.
int OpenLocalOutput(AVIOContext** io, const std::string& path);

}  // namespace tessor

#endif

// Arbitrary path texts for the extension functions: the extension is the
// lower-cased tail from the last dot, support and both types ignore the case
// of ASCII letters, and only five-byte or shorter dotted texts are supported.
#include <cstdint>
#include <string>

#include "extension_tables.h"
#include "fuzz_check.h"
#include "naming.h"

namespace {

using tessor::fuzz::Require;

// Raises only a to z, so bytes outside ASCII pass through unchanged and the upper-cased copy keeps
// the original's length.
std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// For "a.b.MP4" the last dot is at 3, so the extension must be the 4 bytes ".mp4"; feeding its
// upper-cased form back must give the same text, which holds only when it came out lowered.
void CheckFileExtension(const std::string& path) {
  const std::string extension = tessor::GetFileExtension(path);
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) {
    Require(extension.empty(), "no dot, no extension");
    return;
  }
  Require(extension.size() == path.size() - dot, "the tail from the last dot");
  Require(extension == tessor::GetFileExtension(AsciiUpper(extension)),
          "the extension is lower case");
}

// Runs each table query on the text and on its upper-cased copy, and any differing answer breaks
// the case rule; support is also bound to dotted texts of four or five bytes, so a whole path such
// as "a.mp4" must come out unsupported.
void CheckTables(const std::string& text) {
  const std::string upper = AsciiUpper(text);
  const bool supported = tessor::IsSupportedFileExtension(text);
  Require(supported == tessor::IsSupportedFileExtension(upper),
          "support ignores letter case");
  Require(
      !supported || (text.size() >= 4 && text.size() <= 5 && text[0] == '.'),
      "only dotted texts of four or five bytes are supported");
  const VideoEncryptType video = tessor::GetVideoEncryptTypeByExtension(text);
  Require(video == tessor::GetVideoEncryptTypeByExtension(upper),
          "the video type ignores letter case");
  Require(video >= EncryptWholePacket && video <= EncryptKeyFramesOnly,
          "a defined video type");
  const tessor::AudioScrambleType audio =
      tessor::GetAudioEncryptTypeByExtension(text);
  Require(audio == tessor::GetAudioEncryptTypeByExtension(upper),
          "the audio type ignores letter case");
  Require(
      audio == tessor::ScrambleWholePacket || audio == tessor::ScramblePartial,
      "a defined audio type");
}

}  // namespace

// The raw bytes are taken as a path, and the tables are checked on the whole path and again on the
// extension taken from it, so the lookups are also fed GetFileExtension's output.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  CheckFileExtension(path);
  CheckTables(path);
  CheckTables(tessor::GetFileExtension(path));
  return 0;
}

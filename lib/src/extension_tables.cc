/*
 * Maps an input's extension to whether it is supported and which video and audio treatments it
 * selects, by lowering it with AsciiLower and searching one table front to back.
 * IsSupportedFileExtension asks only whether the table lists it. The two type getters fall back to
 * kUnlisted, so they answer for any extension, listed or not.
 */
#include "extension_tables.h"

#include "ascii_lower.h"

namespace tessor {
namespace {

struct ExtensionEntry {
  const char* extension;
  VideoEncryptType video;
  AudioScrambleType audio;
};

// Each extension appears once, so the order of entries decides no lookup. .3gp and .3gpp are the
// only ones that encipher whole video packets.
constexpr ExtensionEntry kExtensions[] = {
    {".mp4", EncryptKeyFramesOnly, ScramblePartial},
    {".avi", EncryptAfterHeader, ScrambleWholePacket},
    {".mkv", EncryptKeyFramesOnly, ScramblePartial},
    {".mov", EncryptKeyFramesOnly, ScramblePartial},
    {".wmv", EncryptAfterHeader, ScrambleWholePacket},
    {".flv", EncryptAfterHeader, ScrambleWholePacket},
    {".mpeg", EncryptAfterHeader, ScrambleWholePacket},
    {".mpg", EncryptAfterHeader, ScrambleWholePacket},
    {".rmvb", EncryptAfterHeader, ScrambleWholePacket},
    {".dat", EncryptAfterHeader, ScramblePartial},
    {".3gp", EncryptWholePacket, ScrambleWholePacket},
    {".3gpp", EncryptWholePacket, ScrambleWholePacket},
    {".m4v", EncryptAfterHeader, ScrambleWholePacket},
    {".asf", EncryptAfterHeader, ScrambleWholePacket},
    {".vob", EncryptAfterHeader, ScrambleWholePacket},
};

// What an extension outside the table selects.
constexpr ExtensionEntry kUnlisted = {"", EncryptAfterHeader,
                                      ScrambleWholePacket};

// Matches whole strings, dot included: ".MP4" finds .mp4, while "mp4" or an empty string returns
// null.
const ExtensionEntry* FindExtension(const std::string& extension) {
  const std::string lowered = AsciiLower(extension);
  for (const ExtensionEntry& entry : kExtensions) {
    if (lowered == entry.extension) return &entry;
  }
  return nullptr;
}

const ExtensionEntry& EntryOrUnlisted(const std::string& extension) {
  const ExtensionEntry* entry = FindExtension(extension);
  return entry != nullptr ? *entry : kUnlisted;
}

}  // namespace

bool IsSupportedFileExtension(const std::string& extension) {
  return FindExtension(extension) != nullptr;
}

VideoEncryptType GetVideoEncryptTypeByExtension(const std::string& extension) {
  return EntryOrUnlisted(extension).video;
}

AudioScrambleType GetAudioEncryptTypeByExtension(const std::string& extension) {
  return EntryOrUnlisted(extension).audio;
}

}  // namespace tessor

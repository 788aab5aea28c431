// What an input's extension decides: whether it is supported at all, how its
// video payloads are enciphered and how its audio payloads are scrambled.
#ifndef TESSOR_EXTENSION_TABLES_H
#define TESSOR_EXTENSION_TABLES_H

#include <cstdint>
#include <string>

// Declared opaquely in tessorlib.h, so it stays global.
enum VideoEncryptType : int {
  EncryptWholePacket = 0,
  // Leaves the first CVideoAESCommon::m_videoClearBytes in clear.
  EncryptAfterHeader = 1,
  // As EncryptAfterHeader for the packets IsKeyFramePacket accepts, which
  // are all of them.
  EncryptKeyFramesOnly = 2,
};

namespace tessor {

// Unscoped and 32-bit: the record stores it as an int, and any value other
// than these leaves a payload unchanged.
enum AudioScrambleType : int32_t {
  ScrambleWholePacket = 1,
  // At most 64 bytes from CVideoAESCommon::m_audioScrambleStart.
  ScramblePartial = 2,
};

// The extension includes its dot; ASCII letters may be in any case.
bool IsSupportedFileExtension(const std::string& extension);
VideoEncryptType GetVideoEncryptTypeByExtension(const std::string& extension);
AudioScrambleType GetAudioEncryptTypeByExtension(const std::string& extension);

}  // namespace tessor

#endif

// Digest texts that sum up a file: 32 lower-case hexadecimal digits of an MD5,
// or the size and a CRC-32 as "%016llx_%08x". The empty text means failure.
// A success is published in g_fileMD5, a failure leaves its text in
// g_lastErrorMessage.
#ifndef TESSOR_DIGESTS_H
#define TESSOR_DIGESTS_H

#include <cstdint>
#include <string>

#include "platform.h"

namespace tessor {

// The MD5 of the whole file, whatever its size.
std::u16string FileMD5(const std::u16string& path);

// The digest of the file's size tier, so that a large output is verified by
// sampling instead of reading it all.
std::u16string SmartFileVerify(const std::u16string& path);

// The stream operations take the stream over and close it before returning;
// a null stream fails. `size` is the file's size in bytes.
std::u16string FileMD5(FilePtr stream);
std::u16string PartialFileMD5(FilePtr stream, uint64_t size);
std::u16string FastFileFingerprint(FilePtr stream, uint64_t size);
std::u16string HybridFastVerify(FilePtr stream, uint64_t size);

}  // namespace tessor

#endif

// What the end-to-end suites share: an encryption request from UTF-8 texts
// and the names a run may leave in its output directory.
#ifndef TESSOR_ENCRYPT_RUN_SUPPORT_H
#define TESSOR_ENCRYPT_RUN_SUPPORT_H

#include <string>
#include <vector>

#include "tessorlib.h"

namespace tessor::testing {

tagEncryptParams EncryptRequest(const std::string& input,
                                const std::string& outputDirectory,
                                const std::string& password,
                                bool deleteSourceFile = false);

// The names in a directory, sorted; empty when it does not exist.
std::vector<std::string> DirectoryEntries(const std::string& directory);

// For an input named base + extension: the first temporary name and the
// final name.
std::string TemporaryName(const std::string& base,
                          const std::string& extension);
std::string FinalName(const std::string& base, const std::string& extension);

}  // namespace tessor::testing

#endif

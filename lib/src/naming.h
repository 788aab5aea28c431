// Path utilities of a run. The naming members of CVideoProcessor
// (GenerateOutputPath, GenerateTempOutputPath, FinalizeTempFile,
// RenameOutputFile) live in naming.cc too. GenerateOutputPath creates the
// temporary file it names (an empty file the run then writes and must delete
// on every way out), and returns an empty path, with the processor's last
// error set, when the file name would not fit in 511 bytes, so that no cut
// name can stand for another file, or when every name it may try is taken;
// callers stop there.
#ifndef TESSOR_NAMING_H
#define TESSOR_NAMING_H

#include <string>

namespace tessor {

// When all 999 counters are taken, the names of this many milliseconds from
// now on are tried.
constexpr int kClockNameTries = 5000;

// From the last dot of the whole path, dot included, ASCII letters lowered;
// empty when the path has no dot.
std::string GetFileExtension(const std::string& path);

// True when nothing is at path or the file there was deleted.
bool DeleteFileIfExists(const std::string& path);

}  // namespace tessor

#endif

/*
 * Names the output of a run. Encryption first claims a temporary name (base, three-digit counter,
 * extension) by creating that file, recording the source extension and the claimed path in Impl.
 * Finalizing drops the counter, marks the extension and moves the file there. Decryption strips
 * the marker again. For "clip.dat" the temporary name is "clip000.mp4" and the final one
 * "clip.tessordat"; decrypting that gives "clip.dat".
 */
#include "naming.h"

#include <cstdio>
#include <string>

#include "ascii_lower.h"
#include "platform.h"
#include "processor_impl.h"

namespace tessor {
namespace {

constexpr char kSeparators[] = "/\\";
constexpr char kMarker[] = ".tessor";
constexpr int kCounterCandidates = 999;
// The formatted file name, terminator included, fits this buffer.
constexpr size_t kNameBufferBytes = 512;
constexpr size_t kCounterDigits = 3;

struct PathParts {
  std::string directory;  // up to and including the last separator
  std::string base;
  std::string extension;  // from the name's last dot, dot included
};

PathParts SplitPath(const std::string& path) {
  const size_t slash = path.find_last_of(kSeparators);
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string name = path.substr(nameStart);
  const size_t dot = name.rfind('.');
  PathParts parts;
  parts.directory = path.substr(0, nameStart);
  // Without a dot, substr(0, npos) keeps the whole name as the base.
  parts.base = name.substr(0, dot);
  if (dot != std::string::npos) parts.extension = name.substr(dot);
  return parts;
}

// True for "clip007", false for "clip07" or "clip".
bool EndsInCounter(const std::string& base) {
  if (base.size() < kCounterDigits) return false;
  for (size_t i = base.size() - kCounterDigits; i < base.size(); ++i) {
    if (base[i] < '0' || base[i] > '9') return false;
  }
  return true;
}

// ".mp4" becomes ".tessormp4"; an empty extension or a lone dot stays.
std::string MarkedExtension(const std::string& extension) {
  if (extension.size() > 1 && extension[0] == '.') {
    return kMarker + extension.substr(1);
  }
  return extension;
}

std::string CounterName(const std::string& base, int counter,
                        const std::string& extension) {
  char digits[kCounterDigits + 1];
  // Counters run 0 to 998, so "%03d" always gives exactly three digits and fills the four-byte
  // buffer.
  std::snprintf(digits, sizeof(digits), "%03d", counter);
  return base + digits + extension;
}

// Creating the file is what takes a name: a file that appeared at a name
// between a check and the output's open would be truncated, then moved or
// deleted by the run. A name that cannot be created for another reason (no
// such directory) ends the search as well; the output's creation then fails
// on it.
bool Claim(const std::string& candidate) {
  return CreateNewFile(Utf8ToWide(candidate)) != NewFile::kTaken;
}

std::u16string Decimal(int platformError) {
  // Printed as unsigned, so a negative platform code shows without a minus sign.
  return Utf8ToWide(std::to_string(static_cast<unsigned>(platformError)));
}

}  // namespace

std::string GetFileExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return std::string();
  return AsciiLower(path.substr(dot));
}

bool DeleteFileIfExists(const std::string& path) {
  const std::u16string wide = Utf8ToWide(path);
  FileStatus status;
  // A path whose status cannot be read counts as already gone.
  if (!QueryFileStatus(wide, status)) return true;
  return RemoveFile(wide) == 0;
}

}  // namespace tessor

std::string CVideoProcessor::GenerateOutputPath(
    const std::string& inputPath, const std::string& outputDirectory,
    bool encrypt) {
  std::string directory = outputDirectory;
  // An empty directory gets no separator and leaves a name relative to the current directory.
  if (!directory.empty() && directory.back() != '/' &&
      directory.back() != '\\') {
    directory += tessor::kPathSeparator;
  }
  const tessor::PathParts input = tessor::SplitPath(inputPath);
  if (encrypt) {
    return GenerateTempOutputPath(directory, input.base, input.extension);
  }
  const size_t marker =
      tessor::AsciiLower(input.extension).find(tessor::kMarker);
  if (marker == std::string::npos) {
    // "clip.mp4" with no marker becomes "clip_dec.mp4".
    return directory + input.base + "_dec" + input.extension;
  }
  // sizeof counts the terminator, hence the - 1: ".tessormp4" gives "clip.mp4".
  return directory + input.base + "." +
         input.extension.substr(marker + sizeof(tessor::kMarker) - 1);
}

std::string CVideoProcessor::GenerateTempOutputPath(
    const std::string& directory, const std::string& baseName,
    const std::string& extension) {
  Impl& d = *m_impl;
  // Matched without regard to case; the original extension is kept so the final name can restore
  // it.
  d.extensionChangedToMp4 = tessor::AsciiLower(extension) == ".dat";
  const std::string outputExtension =
      d.extensionChangedToMp4 ? ".mp4" : extension;
  d.sourceExtension = extension;
  d.tempOutputPath.clear();

  // A longer name would have to be cut, and a cut name may be another file's.
  if (baseName.size() + tessor::kCounterDigits + outputExtension.size() >=
      tessor::kNameBufferBytes) {
    SetLastError(u"输出文件名过长: " +
                 tessor::Utf8ToWide(baseName + outputExtension));
    return std::string();
  }
  for (int counter = 0; counter < tessor::kCounterCandidates; ++counter) {
    const std::string candidate =
        directory + tessor::CounterName(baseName, counter, outputExtension);
    if (tessor::Claim(candidate)) return d.tempOutputPath = candidate;
  }
  // Once counters 000 to 998 are all taken, names built from the clock in milliseconds are tried,
  // one millisecond apart.
  const int64_t now = tessor::CurrentTimeMillis();
  for (int later = 0; later < tessor::kClockNameTries; ++later) {
    const std::string candidate = directory + baseName + "_" +
                                  std::to_string(now + later) +
                                  outputExtension;
    if (tessor::Claim(candidate)) return d.tempOutputPath = candidate;
  }
  SetLastError(u"输出目录中没有可用的临时文件名: " +
               tessor::Utf8ToWide(directory + baseName + outputExtension));
  return std::string();
}

int CVideoProcessor::FinalizeTempFile(const std::string& tempPath,
                                      const std::string& extension,
                                      bool changedToMp4) {
  if (tempPath.empty()) {
    SetLastError(u"临时文件路径为空");
    return InvalidParameter;
  }
  tessor::PathParts temp = tessor::SplitPath(tempPath);
  // Only three trailing digits are removed: "clip000" becomes "clip".
  if (tessor::EndsInCounter(temp.base)) {
    temp.base.resize(temp.base.size() - tessor::kCounterDigits);
  }
  // The ".dat" that became ".mp4" returns here, so the final name carries the source's extension.
  const std::string& source =
      changedToMp4 && temp.extension == ".mp4" ? extension : temp.extension;
  const std::u16string finalPath = tessor::Utf8ToWide(
      temp.directory + temp.base + tessor::MarkedExtension(source));

  const int error =
      tessor::MoveFileNoReplace(tessor::Utf8ToWide(tempPath), finalPath);
  if (error != 0) {
    SetLastError(u"文件重命名失败: " + finalPath + u", 错误代码: " +
                 tessor::Decimal(error));
    return CreateOutputFailed;
  }
  // Kept in Impl so that the caller can report it after the run.
  m_impl->finalOutputPath = finalPath;
  return Success;
}

int CVideoProcessor::RenameOutputFile(const std::string& source,
                                      const std::string& destination) {
  // Whether the delete worked is not checked here; a destination that is still present shows up as
  // a failed move below.
  tessor::DeleteFileIfExists(destination);
  const int error = tessor::MoveFileNoReplace(tessor::Utf8ToWide(source),
                                              tessor::Utf8ToWide(destination));
  if (error != 0) {
    SetLastError(u"文件重命名失败，错误代码: " + tessor::Decimal(error));
    return CreateOutputFailed;
  }
  return Success;
}

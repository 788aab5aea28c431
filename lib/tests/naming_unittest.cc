/*
 * Checks how the processor names its output files, reached through ProcessorTestPeer. For
 * encryption, GenerateOutputPath builds a temporary name from the input's base name, a three-digit
 * counter or a clock value, and an extension. It creates that file to claim the name and records
 * the path, the source extension and whether the extension became .mp4. FinalizeTempFile then
 * moves the file to the base name with ".tessor" before the extension, never over an existing
 * file. Decryption names, RenameOutputFile, GetFileExtension and DeleteFileIfExists are checked
 * beside them, each table case in a scratch directory of its own.
 */
#include "naming.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "encrypt_run_support.h"
#include "platform.h"
#include "processor_test_peer.h"
#include "test_support.h"

namespace tessor {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::Utf16;
using testing::WriteFile;
using Peer = ProcessorTestPeer;
namespace fs = std::filesystem;

// Replaces every "{d}" with dir and every "{/}" with the separator the
// library adds.
std::string Expand(std::string text, const std::string& dir) {
  // Example: "{d}/out{/}clip000.mp4" with dir "/s" becomes "/s/out", then kPathSeparator, then
  // "clip000.mp4". Each pass replaces the first remaining token, and the loop ends when find
  // reports npos.
  for (size_t at; (at = text.find("{d}")) != std::string::npos;) {
    text.replace(at, 3, dir);
  }
  for (size_t at; (at = text.find("{/}")) != std::string::npos;) {
    // This replace overload swaps the three-character token for a single kPathSeparator character.
    text.replace(at, 3, 1, kPathSeparator);
  }
  return text;
}

// Relative outputs resolve against the current directory.
class CurrentDirectory {
 public:
  // Saves the working directory before switching to dir. The destructor switches back, so the next
  // case, or a failed ASSERT that returns early, starts from the original directory.
  explicit CurrentDirectory(const std::string& dir)
      : saved_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~CurrentDirectory() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

struct NamingCase {
  std::string input;
  std::string outputDirectory;             // empty: the current directory
  std::vector<std::string> files;          // present beforehand, under {d}
  std::vector<std::string> directories;    // the same, as directories
  std::vector<std::string> danglingLinks;  // the same, as links to nothing
  // Expected temporary path, in the {d} and {/} notation that Expand resolves.
  std::string temporary;
  // Expected path after finalisation, in the same notation.
  std::string final;
  // Expected record flag, true when the input's extension was replaced by .mp4 in the temporary
  // name.
  bool changedToMp4;
  // Expected source extension: the input's last dot onward in its original case, or empty when
  // there is no dot.
  std::string sourceExtension;
};

class Naming : public testing::ScratchDir {
 protected:
  // Names the output of c, writes it, finalises it and checks every step.
  void RunCase(const NamingCase& c, const std::string& dir) {
    // The case directory must exist before CurrentDirectory enters it. An empty outputDirectory
    // then names files relative to it.
    fs::create_directories(fs::u8path(dir));
    CurrentDirectory cwd(dir);
    const std::string outputDirectory = Expand(c.outputDirectory, dir);
    if (!outputDirectory.empty()) {
      fs::create_directories(fs::u8path(outputDirectory));
    }
    // Files holding "taken" are read again at the end to show the naming skipped them rather than
    // overwriting them.
    for (const std::string& f : c.files) WriteFile(Expand(f, dir), "taken");
    for (const std::string& d : c.directories) {
      fs::create_directories(fs::u8path(Expand(d, dir)));
    }
    for (const std::string& l : c.danglingLinks) {
      // dir/nowhere is never created, so each link dangles, yet its name must still be skipped.
      fs::create_symlink(dir + "/nowhere", Expand(l, dir));
    }

    CVideoProcessor p;
    // The true argument asks for an encryption name. The decryption test passes false and gets no
    // temporary.
    const std::string temporary =
        Peer::GenerateOutputPath(p, c.input, outputDirectory, true);
    const auto& record = Peer::Record(p);
    EXPECT_EQ(temporary, Expand(c.temporary, dir));
    EXPECT_EQ(record.tempOutputPath, temporary);
    EXPECT_EQ(record.extensionChangedToMp4, c.changedToMp4);
    EXPECT_EQ(record.sourceExtension, c.sourceExtension);
    EXPECT_TRUE(Exists(temporary)) << "naming creates the file";
    EXPECT_EQ(ReadFile(temporary), "");

    // Writing known content lets the final file be matched by content after the rename.
    WriteFile(temporary, "encrypted");
    // On failure, ASSERT returns from RunCase before the final-path checks. The message carries
    // the processor's last error.
    ASSERT_EQ(
        Peer::FinalizeTempFile(p, record.tempOutputPath, record.sourceExtension,
                               record.extensionChangedToMp4),
        0)
        << testing::Utf8(p.GetLastError());
    const std::string final = Expand(c.final, dir);
    EXPECT_EQ(record.finalOutputPath, Utf16(final));
    EXPECT_EQ(ReadFile(final), "encrypted");
    // The temporary name is gone, so finalisation moved the file rather than copying it.
    EXPECT_FALSE(Exists(temporary));
    for (const std::string& f : c.files) {
      EXPECT_EQ(ReadFile(Expand(f, dir)), "taken") << f;
    }
  }
};

TEST_F(Naming, TemporaryAndFinalPaths) {
  // Rows show several rules. A separator is added only when the output directory lacks a trailing
  // "/". Backslashes in the input split off the base name as "/" does. Files, directories and
  // dangling links all push the counter on. A non-.mp4 extension gives a .mp4 temporary and a
  // final ".tessor" plus the original extension. The base's case and trailing digits are kept. An
  // empty output directory gives relative names, and no extension gives no marker.
  const NamingCase cases[] = {
      {"/in/clip.mp4", "{d}/out", {}, {}, {},
       "{d}/out{/}clip000.mp4", "{d}/out{/}clip.tessormp4", false, ".mp4"},
      {"/in/clip.mp4", "{d}/out/", {}, {}, {},
       "{d}/out/clip000.mp4", "{d}/out/clip.tessormp4", false, ".mp4"},
      {"D:\\in\\clip.mp4", "{d}/out", {}, {}, {},
       "{d}/out{/}clip000.mp4", "{d}/out{/}clip.tessormp4", false, ".mp4"},
      {"/in/clip.mp4", "{d}/out", {"{d}/out/clip000.mp4", "{d}/out/clip001.mp4"},
       {}, {}, "{d}/out{/}clip002.mp4", "{d}/out{/}clip.tessormp4", false,
       ".mp4"},
      {"/in/clip.mp4", "{d}/out", {}, {"{d}/out/clip000.mp4"}, {},
       "{d}/out{/}clip001.mp4", "{d}/out{/}clip.tessormp4", false, ".mp4"},
      // Writing through a link would land in another file.
      {"/in/clip.mp4", "{d}/out", {}, {}, {"{d}/out/clip000.mp4"},
       "{d}/out{/}clip001.mp4", "{d}/out{/}clip.tessormp4", false, ".mp4"},
      {"/in/clip.mp4", "{d}/my.out", {}, {}, {},
       "{d}/my.out{/}clip000.mp4", "{d}/my.out{/}clip.tessormp4", false,
       ".mp4"},
      {"/in/clip.DAT", "{d}/out", {}, {}, {},
       "{d}/out{/}clip000.mp4", "{d}/out{/}clip.tessorDAT", true, ".DAT"},
      {"/in/clip.dat", "{d}/out", {}, {}, {},
       "{d}/out{/}clip000.mp4", "{d}/out{/}clip.tessordat", true, ".dat"},
      {"/in/Clip.MP4", "{d}/out", {}, {}, {},
       "{d}/out{/}Clip000.MP4", "{d}/out{/}Clip.tessorMP4", false, ".MP4"},
      {"/in/a.mp4", "{d}/out", {}, {}, {},
       "{d}/out{/}a000.mp4", "{d}/out{/}a.tessormp4", false, ".mp4"},
      {"/in/take123.mp4", "{d}/out", {}, {}, {},
       "{d}/out{/}take123000.mp4", "{d}/out{/}take123.tessormp4", false,
       ".mp4"},
      {"/in/my.video.mp4", "{d}/out", {}, {}, {},
       "{d}/out{/}my.video000.mp4", "{d}/out{/}my.video.tessormp4", false,
       ".mp4"},
      {"/in/clip.mp4", "", {}, {}, {},
       "clip000.mp4", "clip.tessormp4", false, ".mp4"},
      {"/in/.mp4", "{d}/out", {}, {}, {},
       "{d}/out{/}000.mp4", "{d}/out{/}.tessormp4", false, ".mp4"},
      {"/in/clip", "{d}/out", {}, {}, {}, "{d}/out{/}clip000", "{d}/out{/}clip",
       false, ""},
      {"/视频/剪辑 一.mkv", "{d}/输出", {"{d}/输出/剪辑 一000.mkv"}, {}, {},
       "{d}/输出{/}剪辑 一001.mkv", "{d}/输出{/}剪辑 一.tessormkv", false, ".mkv"},
  };
  // index gives each case a fresh directory, so files left by one case cannot take names in the
  // next.
  int index = 0;
  for (const NamingCase& c : cases) {
#ifdef _WIN32
    if (!c.danglingLinks.empty()) continue;  // wine makes no symbolic links
#endif
    SCOPED_TRACE(c.input + " into \"" + c.outputDirectory + "\"");
    RunCase(c, Path("case" + std::to_string(index++)));
  }
}

// The name is taken by creating the file, so that a second naming in the
// same directory, as a run beside this one makes, goes on to the next. A
// name in a directory that does not exist is left to the output's creation,
// which fails on it.
TEST_F(Naming, CreatingTheFileTakesTheName) {
  const struct {
    std::string directory;
    std::vector<std::string> temporaries;  // of successive namings
    bool created;
  } cases[] = {
      {"{d}/out", {"{d}/out{/}clip000.mp4", "{d}/out{/}clip001.mp4"}, true},
      {"{d}/missing", {"{d}/missing{/}clip000.mp4", "{d}/missing{/}clip000.mp4"},
       false},
  };
  // Only "out" is made. "missing" never exists, so neither naming there can create its file, and
  // both get clip000.mp4.
  fs::create_directory(Path("out"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    for (const std::string& expected : c.temporaries) {
      CVideoProcessor p;
      const std::string temporary = Peer::GenerateOutputPath(
          p, "/in/clip.mp4", Expand(c.directory, Dir()), true);
      EXPECT_EQ(temporary, Expand(expected, Dir()));
      EXPECT_EQ(Exists(temporary), c.created);
    }
  }
  // Both claimed files stay empty, as naming created them.
  EXPECT_EQ(ReadFile(Path("out/clip000.mp4")), "");
  EXPECT_EQ(ReadFile(Path("out/clip001.mp4")), "");
  // Naming does not create a missing output directory.
  EXPECT_FALSE(Exists(Path("missing")));
}

// All 999 counters are taken, and the clock's names of a range of
// milliseconds around the naming's start too: the name is the first one
// from that start on that nothing held, or none when every name the
// fallback may try is taken. No file that was there is touched.
TEST_F(Naming, AllCountersTakenFallsBackToTheClock) {
  const struct {
    const char* what;
    int64_t from, to;  // the taken clock names, from now
    bool everyTry;     // up to the last the fallback may try, however late
  } cases[] = {
      {"no clock name taken", 0, 0, false},
      {"clock names around now taken", -1000, 2500, false},
#ifndef _WIN32
      // The names must be made faster than the clock runs; under wine a
      // file created in a directory of thousands takes longer than a
      // millisecond.
      {"every clock name taken", -1000, 0, true},
#endif
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = Path("case" + std::to_string(index++));
    fs::create_directory(fs::u8path(dir));
    const std::string prefix = dir + kPathSeparator + "clip_";
    // clip000 to clip998 fill all 999 counters, which leaves the clock fallback as the only way to
    // a name.
    for (int i = 0; i <= 998; ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), "/clip%03d.mp4", i);
      WriteFile(dir + name, "taken");
    }
    const int64_t start = CurrentTimeMillis();
    // Making the names takes time: they must reach past the last one the
    // naming below may try, a little later still.
    const auto end = [&] {
      // With everyTry, end() reads the clock again at each check, so writing stops only once names
      // reach kClockNameTries + 1000 ms past the current time. Otherwise it stops at start + to.
      // Example: the second case writes clip_<start-1000>.mp4 up to clip_<start+2499>.mp4.
      return c.everyTry ? CurrentTimeMillis() + kClockNameTries + 1000
                        : start + c.to;
    };
    for (int64_t ms = start + c.from; ms < end(); ++ms) {
      WriteFile(prefix + std::to_string(ms) + ".mp4", "taken");
    }
    // Snapshot of what existed, used below to show that naming changed none of it and added at
    // most one entry.
    const std::vector<std::string> before = testing::DirectoryEntries(dir);

    CVideoProcessor p;
    // named and after bracket the naming call, so the chosen millisecond can be bounded.
    const int64_t named = CurrentTimeMillis();
    const std::string temporary =
        Peer::GenerateOutputPath(p, "/in/clip.mp4", dir, true);
    const int64_t after = CurrentTimeMillis();

    for (const std::string& name : before) {
      ASSERT_EQ(ReadFile(dir + "/" + name), "taken") << name;
    }
    std::vector<std::string> expected = before;
    if (c.everyTry) {
      EXPECT_EQ(temporary, "");
      EXPECT_EQ(Peer::Record(p).tempOutputPath, "");
      // The error names the plain candidate: dir, separator, then clip.mp4.
      EXPECT_EQ(Peer::Record(p).lastError,
                u"输出目录中没有可用的临时文件名: " +
                    Utf16(dir + kPathSeparator + "clip.mp4"));
      // A failed naming leaves no file behind.
      EXPECT_EQ(testing::DirectoryEntries(dir), expected);
      continue;
    }
    // The temporary must be the prefix, then digits only, then .mp4. millis is the part between
    // them.
    ASSERT_EQ(temporary.compare(0, prefix.size(), prefix), 0) << temporary;
    ASSERT_EQ(temporary.substr(temporary.size() - 4), ".mp4");
    const std::string millis =
        temporary.substr(prefix.size(), temporary.size() - prefix.size() - 4);
    ASSERT_EQ(millis.find_first_not_of("0123456789"), std::string::npos);
    // The value is no earlier than the naming's start or the first untaken clock name. In the
    // second case names up to start+2499 are taken, so it is at least start+2500.
    EXPECT_GE(std::stoll(millis), std::max(named, start + c.to));
    EXPECT_LE(std::stoll(millis), std::max(after, start + c.to));
    EXPECT_EQ(ReadFile(temporary), "") << "a file of its own";
    expected.push_back("clip_" + millis + ".mp4");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testing::DirectoryEntries(dir), expected);

    WriteFile(temporary, "x");
    ASSERT_EQ(Peer::FinalizeTempFile(p, temporary, ".mp4", false), 0);
    // Only three digits of a counter are ever dropped.
    const std::string final =
        prefix + millis.substr(0, millis.size() - 3) + ".tessormp4";
    EXPECT_EQ(Peer::Record(p).finalOutputPath, Utf16(final));
    EXPECT_TRUE(Exists(final));
  }
}

TEST_F(Naming, NameThatDoesNotFitFailsWithoutCutting) {
  struct LengthCase {
    std::string base;
    bool fits;
  };
  std::string cjk;
  // Each "视" is three UTF-8 bytes, so 168 of them make 504 bytes, as long as the first ASCII base.
  for (int i = 0; i < 168; ++i) cjk += "视";  // 504 bytes
  // The name base + "000" + ".mp4" may be 511 bytes but not 512. The CJK rows show that the limit
  // counts bytes, not characters.
  const LengthCase cases[] = {
      {std::string(504, 'a'), true},  // 504 + 3 + 4 = 511 bytes
      {std::string(505, 'a'), false},
      {cjk, true},
      {cjk + "视", false},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.base.size()) + " bytes");
    CVideoProcessor p;
    // A stale value shows that a refusal clears tempOutputPath.
    Peer::Record(p).tempOutputPath = "earlier run";
    const std::string temporary =
        Peer::GenerateOutputPath(p, "/in/" + c.base + ".mp4", Dir(), true);
    if (c.fits) {
      EXPECT_EQ(temporary, Dir() + kPathSeparator + c.base + "000.mp4");
      // A successful naming leaves the last error empty.
      EXPECT_EQ(Peer::Record(p).lastError, u"");
    } else {
      EXPECT_EQ(temporary, "");
      EXPECT_EQ(Peer::Record(p).tempOutputPath, "");
      EXPECT_EQ(Peer::Record(p).lastError,
                u"输出文件名过长: " + Utf16(c.base + ".mp4"));
    }
  }
}

// A ".tessor" marker before the extension is removed whatever its case, and the case of what
// follows is kept. Without the marker, "_dec" goes before the extension, or at the end when there
// is none.
TEST_F(Naming, DecryptionNamesComeFromTheMarker) {
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"/in/clip.tessormp4", "{d}/out{/}clip.mp4"},
      {"D:\\in\\Clip.TESSORMKV", "{d}/out{/}Clip.MKV"},
      {"/in/clip.mp4", "{d}/out{/}clip_dec.mp4"},
      {"/in/clip", "{d}/out{/}clip_dec"},
  };
  for (const auto& c : cases) {
    CVideoProcessor p;
    EXPECT_EQ(Peer::GenerateOutputPath(p, c.input, Dir() + "/out", false),
              Expand(c.expected, Dir()))
        << c.input;
    // The false argument names a decrypted output, which has no temporary stage.
    EXPECT_EQ(Peer::Record(p).tempOutputPath, "") << "no temporary name";
  }
}

TEST_F(Naming, FinalNameFromTheTemporaryName) {
  const struct {
    std::string temporary;
    bool changedToMp4;
    std::string sourceExtension;
    std::string final;
  } cases[] = {
      {"ab.mp4", false, ".mp4", "ab.tessormp4"},            // shorter than 3
      {"clipx12.mp4", false, ".mp4", "clipx12.tessormp4"},  // not all digits
      {"123.mp4", false, ".mp4", ".tessormp4"},
      {"clip000", false, "", "clip"},
      {"clip000.", false, ".", "clip."},
      {"clip000.mp4", true, ".DAT", "clip.tessorDAT"},
      {"clip000.MP4", true, ".dat", "clip.tessorMP4"},  // only .mp4 exactly
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    if (c.temporary.back() == '.') continue;  // Windows drops a final dot
#endif
    SCOPED_TRACE(c.temporary);
    CVideoProcessor p;
    // Each file holds its own name, so the read at the final path shows which file was moved
    // there.
    WriteFile(Path(c.temporary), c.temporary);
    ASSERT_EQ(Peer::FinalizeTempFile(p, Path(c.temporary), c.sourceExtension,
                                     c.changedToMp4),
              0);
    EXPECT_EQ(ReadFile(Path(c.final)), c.temporary);
    EXPECT_EQ(Peer::Record(p).finalOutputPath, Utf16(Path(c.final)));
  }
}

TEST_F(Naming, FinalisationNeverReplacesAndKeepsTheTemporaryFile) {
  CVideoProcessor p;
  // A prior value that must survive every failed finalisation below.
  Peer::Record(p).finalOutputPath = u"earlier";
  WriteFile(Path("clip000.mp4"), "new");
  WriteFile(Path("clip.tessormp4"), "old");
  // An existing final name makes finalisation fail with 9 and leaves both files as they were.
  EXPECT_EQ(Peer::FinalizeTempFile(p, Path("clip000.mp4"), ".mp4", false), 9);
  EXPECT_EQ(ReadFile(Path("clip.tessormp4")), "old");
  EXPECT_EQ(ReadFile(Path("clip000.mp4")), "new");
  EXPECT_EQ(Peer::Record(p).finalOutputPath, u"earlier");
  EXPECT_EQ(Peer::Record(p).lastError,
            u"文件重命名失败: " + Utf16(Path("clip.tessormp4")) +
                u", 错误代码: " + Utf16(std::to_string(testing::kNameTaken)));

  // A missing temporary also returns 9, with kNameMissing as the code in the error.
  EXPECT_EQ(Peer::FinalizeTempFile(p, Path("gone000.mp4"), ".mp4", false), 9);
  EXPECT_EQ(Peer::Record(p).lastError,
            u"文件重命名失败: " + Utf16(Path("gone.tessormp4")) +
                u", 错误代码: " + Utf16(std::to_string(testing::kNameMissing)));

  // An empty path is refused with 1 before any rename is tried.
  EXPECT_EQ(Peer::FinalizeTempFile(p, "", ".mp4", false), 1);
  EXPECT_EQ(Peer::Record(p).lastError, u"临时文件路径为空");
  EXPECT_EQ(Peer::Record(p).finalOutputPath, u"earlier");
}

TEST_F(Naming, RenameReplacesTheDestinationOrReportsTheCode) {
  CVideoProcessor p;
  WriteFile(Path("from"), "new");
  WriteFile(Path("to"), "old");
  // Unlike finalisation, this rename replaces an existing destination.
  EXPECT_EQ(Peer::RenameOutputFile(p, Path("from"), Path("to")), 0);
  EXPECT_EQ(ReadFile(Path("to")), "new");
  EXPECT_FALSE(Exists(Path("from")));

  // from is gone after the first rename, so the second fails with 9 and the missing-name code.
  EXPECT_EQ(Peer::RenameOutputFile(p, Path("from"), Path("to")), 9);
  EXPECT_EQ(Peer::Record(p).lastError,
            u"文件重命名失败，错误代码: " +
                Utf16(std::to_string(testing::kNameMissing)));
}

// The extension runs from the last dot anywhere in the path, so a dot in a directory name yields a
// tail containing a separator. A lone "." is returned as it is.
TEST(GetFileExtension, FromTheLastDotOfTheWholePath) {
  const struct {
    std::string path;
    std::string extension;
  } cases[] = {
      {"/in/Clip.MP4", ".mp4"},
      {"/take.two/clip", ".two/clip"},
      {"D:\\take.two\\Clip", ".two\\clip"},
      {"/in/clip", ""},
      {"/in/clip.", "."},
      {"/in/my.video.MKV", ".mkv"},
      {"/in/视频.ÄVI", ".Ävi"},  // only ASCII letters are lowered
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetFileExtension(c.path), c.extension) << c.path;
  }
}

TEST_F(Naming, DeleteFileIfExists) {
  // An absent file counts as deleted.
  EXPECT_TRUE(DeleteFileIfExists(Path("absent")));
  EXPECT_FALSE(Exists(Path("absent")));

  WriteFile(Path("视频.mp4"), "x");
  EXPECT_TRUE(DeleteFileIfExists(Path("视频.mp4")));
  EXPECT_FALSE(Exists(Path("视频.mp4")));

  fs::create_directory(Path("empty.mp4"));
  // A directory, even an empty one, is refused and left in place.
  EXPECT_FALSE(DeleteFileIfExists(Path("empty.mp4")));
  EXPECT_TRUE(fs::is_directory(Path("empty.mp4")));
}

}  // namespace
}  // namespace tessor

/*
 * Encrypts a copied fixture with source deletion requested and sorts the run into round trip,
 * refusal or failure, checking each against its rules. A zero code is a success: the source must
 * be gone and the final file's payloads must decrypt back to the fixture's. A nonzero code is a
 * refusal only when it is CreateOutputFailed and the text carries the refusal mark; any other is a
 * failure. Both must leave the source equal to the fixture and no entry containing .tessor.
 */
#include "fidelity_outcome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "encrypt_run_support.h"
#include "encrypted_round_trip.h"
#include "tessorlib.h"
#include "test_support.h"

namespace tessor::testing {
namespace {

constexpr char kPassword[] = "表格password";
// The form every refusal of a payload-parsing muxer takes.
constexpr char kRefusalMark[] = "不能加密写入";

void CheckSuccess(const std::string& fixture, const std::string& source,
                  const std::string& outputDir, const std::string& name,
                  const RunOutcome& run) {
  EXPECT_FALSE(Exists(source))
      << "success, but the source was kept: " << run.text;
  const std::string finalPath = outputDir + "/" + FinalName("clip", name);
  EXPECT_TRUE(PayloadsRoundTrip(fixture, finalPath, kPassword));
}

void CheckUntouched(const std::string& fixture, const std::string& source,
                    const std::string& outputDir, const RunOutcome& run) {
  EXPECT_EQ(ReadFile(source), ReadFile(fixture)) << "the source changed";
  for (const std::string& entry : DirectoryEntries(outputDir)) {
    EXPECT_EQ(entry.find(".tessor"), std::string::npos)
        << "a failed run left a final file: " << entry;
    // Sits inside the loop, so any entry at all, even a partial one, fails a refusal.
    EXPECT_NE(run.outcome, Outcome::kRefused)
        << "a refusal left a file: " << entry;
  }
}

}  // namespace

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kRoundTrip:
      return "round trip";
    case Outcome::kRefused:
      return "refused";
    case Outcome::kFailed:
      return "failed";
  }
  // Reached only by a value outside the three enumerators, which yields the empty name.
  return "";
}

RunOutcome EncryptCopy(const std::string& fixture, const std::string& work,
                       const std::string& name) {
  const std::string outputDir = work + "/out";
  std::filesystem::create_directories(outputDir);
  const std::string source = work + "/clip" + name;
  // Overwriting lets a later run reuse the same work directory with the same name.
  std::filesystem::copy_file(fixture, source,
                             std::filesystem::copy_options::overwrite_existing);

  CVideoProcessor processor;
  const tagEncryptParams params =
      EncryptRequest(source, outputDir, kPassword, /*deleteSourceFile=*/true);
  RunOutcome run;
  run.code = processor.EncryptVideoFile(&params);
  run.text = Utf8(processor.GetLastError());
  if (run.code == 0) {
    run.outcome = Outcome::kRoundTrip;
    CheckSuccess(fixture, source, outputDir, name, run);
    return run;
  }
  // A CreateOutputFailed without the mark, for example a rename failure, counts as a plain
  // failure.
  run.outcome = run.code == CreateOutputFailed &&
                        run.text.find(kRefusalMark) != std::string::npos
                    ? Outcome::kRefused
                    : Outcome::kFailed;
  CheckUntouched(fixture, source, outputDir, run);
  return run;
}

}  // namespace tessor::testing

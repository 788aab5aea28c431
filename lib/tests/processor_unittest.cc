/*
 * Checks CVideoProcessor through ProcessorTestPeer: the record a new processor starts with,
 * progress delivered to a callback with its user data, replacement of the last error even from its
 * own storage, and CloseFiles releasing the output context and resetting the stream choice. It
 * also checks that the handle functions take null and release an open context on destroy.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <string>
#include <vector>

#include "processor_test_peer.h"
#include "test_support.h"

namespace {

using Peer = ProcessorTestPeer;
using tessor::testing::Utf16;

TEST(CVideoProcessor, NewProcessorHasTheInitialRecord) {
  CVideoProcessor processor;
  auto& d = Peer::Record(processor);
  EXPECT_EQ(Utf16(processor.GetLastError()), u"");
  EXPECT_TRUE(processor.GetFinalOuptPath().empty());
  EXPECT_TRUE(d.initialized);
  EXPECT_EQ(d.inputCtx, nullptr);
  EXPECT_EQ(d.outputCtx, nullptr);
  EXPECT_EQ(d.videoStreamIndex, -1);
  EXPECT_EQ(d.audioStreamIndex, -1);
  EXPECT_EQ(d.videoEncryptType, 1);
  EXPECT_EQ(d.audioEncryptType, 1);
  ASSERT_NE(d.cipher, nullptr);
  EXPECT_FALSE(d.cipher->m_ready);
}

TEST(CVideoProcessor, ProgressGoesToTheCallbackWithItsUserData) {
  CVideoProcessor processor;
  Peer::UpdateProgress(processor, 1, 2, u"ignored");  // no callback: nothing

  std::vector<tessor::testing::ProgressReport> reports;
  processor.SetProgressCallback(tessor::testing::CollectProgress, &reports);
  Peer::UpdateProgress(processor, 3, 100, u"进度");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].current, 3u);
  EXPECT_EQ(reports[0].total, 100u);
  EXPECT_EQ(reports[0].message, "进度");
  EXPECT_EQ(reports[0].userData, &reports);

  // A null callback turns delivery off again, so the later update adds no report.
  processor.SetProgressCallback(nullptr, nullptr);
  Peer::UpdateProgress(processor, 4, 100, u"none");
  EXPECT_EQ(reports.size(), 1u);
}

TEST(CVideoProcessor, SetLastErrorReplacesAndSurvivesSelfAssignment) {
  CVideoProcessor processor;
  Peer::SetLastError(processor, u"first");
  Peer::SetLastError(processor, u"second");
  EXPECT_EQ(Utf16(processor.GetLastError()), u"second");
  // The argument is lastError itself, so SetLastError must not lose the text while replacing its
  // own storage.
  Peer::SetLastError(processor, Peer::Record(processor).lastError);
  EXPECT_EQ(Utf16(processor.GetLastError()), u"second");
}

TEST(CVideoProcessor, CloseFilesReleasesContextsAndResetsTheChoice) {
  CVideoProcessor processor;
  auto& d = Peer::Record(processor);
  // Called with nothing open and again after closing, so CloseFiles must accept null contexts and
  // repeated calls.
  Peer::CloseFiles(processor);  // nothing open
  d.videoStreamIndex = 0;
  d.audioStreamIndex = 1;
  d.streamMap = {0, 1, -1};
  // The context is only allocated, with no file opened, yet CloseFiles must still free it and set
  // the pointer to null.
  ASSERT_GE(avformat_alloc_output_context2(&d.outputCtx, nullptr, "matroska",
                                           nullptr),
            0);
  Peer::CloseFiles(processor);
  EXPECT_EQ(d.outputCtx, nullptr);
  EXPECT_EQ(d.videoStreamIndex, -1);
  EXPECT_EQ(d.audioStreamIndex, -1);
  EXPECT_TRUE(d.streamMap.empty());
  Peer::CloseFiles(processor);
  EXPECT_EQ(d.outputCtx, nullptr);
}

TEST(ProcessorHandles, DestroyIgnoresNullAndClosesWhatIsOpen) {
  // A null handle must be accepted without effect.
  DestroyVideoProcessor(nullptr);
  CVideoProcessor* processor = CreateVideoProcessor();
  ASSERT_NE(processor, nullptr);
  auto& d = Peer::Record(*processor);
  ASSERT_GE(avformat_alloc_output_context2(&d.outputCtx, nullptr, "mp4",
                                           nullptr),
            0);
  // Leak checkers see the context released here.
  DestroyVideoProcessor(processor);
}

}  // namespace

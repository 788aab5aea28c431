// The processor's private record, shared by the stages of a run.
#ifndef TESSOR_PROCESSOR_IMPL_H
#define TESSOR_PROCESSOR_IMPL_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cipher.h"
#include "platform.h"
#include "read_back.h"
#include "tessorlib.h"

struct AVFormatContext;

struct CVideoProcessor::Impl {
  AVFormatContext* inputCtx = nullptr;
  AVFormatContext* outputCtx = nullptr;
  int videoStreamIndex = -1;
  int audioStreamIndex = -1;
  std::vector<int> streamMap;
  std::unique_ptr<tessor::CVideoAESCommon> cipher =
      std::make_unique<tessor::CVideoAESCommon>();
  int videoEncryptType = 1;
  int audioEncryptType = 1;
  ProgressCallback progressCallback = nullptr;
  void* userData = nullptr;
  std::u16string lastError;
  bool initialized = false;
  int totalSteps = 0;
  int64_t bytesProcessed = 0;
  int64_t inputFileSize = 0;
  std::u16string finalOutputPath;
  std::string tempOutputPath;
  std::string sourceExtension;
  bool extensionChangedToMp4 = false;
  // Whether the last packet loop read its input whole. A read error ends the
  // loop like the end of the input does, and so does a reader that skipped
  // damage or took it for the end of the file; then the copy may lack what
  // the source holds, and the source must not be deleted.
  bool inputReadCompletely = false;
  // The input file as it was opened, before anything was read of it; none
  // when it could not be asked.
  std::optional<tessor::FileIdentity> inputIdentity;
  // Per output stream, the packets the last packet loop wrote, as the
  // output's reader should give them back; every finished output is read
  // back against it.
  tessor::OutputTally written;
  // Per input stream, the packets the last packet loop read but could not
  // write, the output having no stream for them: the source holds what the
  // output lacks.
  std::vector<int64_t> unwrittenPackets;
};

#endif

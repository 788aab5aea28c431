// One encryption request: key set-up, then the stages of the remux in their
// fixed order, and the exports that start such requests.
#include <cerrno>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cryptopp/secblock.h>

#include "av_error.h"
#include "cipher.h"
#include "digests.h"
#include "duration_hints.h"
#include "extension_tables.h"
#include "ffmpeg_ptr.h"
#include "global_results.h"
#include "muxer_options.h"
#include "naming.h"
#include "one_call_export.h"
#include "platform.h"
#include "processor_impl.h"
#include "progress_total.h"
#include "read_back.h"
#include "source_coverage.h"

namespace {

// UTF-8 buffers of the request's texts, terminator included.
constexpr size_t kPasswordBytes = 256;
constexpr size_t kPathBytes = 780;

// A record field up to its terminator, never beyond the field.
template <size_t N>
std::u16string FieldText(const TessorChar (&field)[N]) {
  size_t length = 0;
  while (length < N && field[length] != 0) ++length;
  return std::u16string(tessor::FromHost(field), length);
}

// -1 when the input's status cannot be queried.
int64_t InputSize(const std::u16string& path) {
  tessor::FileStatus status;
  return tessor::QueryFileStatus(path, status) ? status.size : -1;
}

bool HasStreamOf(const AVFormatContext& context,
                 std::initializer_list<AVCodecID> codecs) {
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVCodecID codec = context.streams[i]->codecpar->codec_id;
    for (const AVCodecID wanted : codecs) {
      if (codec == wanted) return true;
    }
  }
  return false;
}

AVCodecID ChosenVideoCodec(const AVFormatContext& input, int videoIndex) {
  if (videoIndex < 0 || static_cast<unsigned>(videoIndex) >= input.nb_streams) {
    return AV_CODEC_ID_NONE;
  }
  return input.streams[videoIndex]->codecpar->codec_id;
}

// No muxer claims these two supported extensions by name. FFmpeg's
// RealMedia muxer writes RealVideo 1.0 and 2.0 as they are; other content
// under a RealMedia name becomes Matroska.
const char* MuxerForExtension(const std::string& extension, AVCodecID video) {
  if (extension == ".3gpp") return "3gp";
  if (extension == ".rmvb") {
    return video == AV_CODEC_ID_RV10 || video == AV_CODEC_ID_RV20 ? "rm"
                                                                  : "matroska";
  }
  return nullptr;
}

// That muxer would label RealVideo 3.0 and 4.0 as 2.0, and Matroska takes
// no RealVideo at all.
bool IsUnwritableRealVideo(const std::string& extension, AVCodecID video) {
  return extension == ".rmvb" &&
         (video == AV_CODEC_ID_RV30 || video == AV_CODEC_ID_RV40);
}

int HeaderFailureCode(int result) {
  if (result == AVERROR(ENOMEM)) return OutOfMemory;
  if (result == AVERROR(EIO)) return CreateOutputFailed;
  return WriteHeaderFailed;
}

// The muxer keeps what it does not know in the dictionary; that is no fault.
int WriteHeader(AVFormatContext& output, const AVFormatContext& input,
                bool large, std::u16string& error) {
  tessor::MuxerFacts facts;
  facts.large = large;
  facts.hevc = HasStreamOf(input, {AV_CODEC_ID_HEVC});
  tessor::Dictionary options;
  tessor::SetMuxerOptions(options, output.oformat->name, facts);
  const int result = avformat_write_header(
      &output, options.Get() != nullptr ? options.Address() : nullptr);
  if (result >= 0) return Success;
  error = u"写入输出文件失败 (" + tessor::GetAVErrorDescription(result) + u")";
  return HeaderFailureCode(result);
}

// The muxer may keep packets for its trailer and the file its last bytes for
// the close, so a full disk may show only here; a cut output must never pass
// for a finished one, since the source may be deleted next.
int WriteTrailerAndClose(AVFormatContext& output) {
  int result = av_write_trailer(&output);
  if (!(output.oformat->flags & AVFMT_NOFILE)) {
    const int closed = avio_closep(&output.pb);
    if (result >= 0) result = closed;
  }
  return result;
}

// Deletes the source only when the path still names the file that was read,
// unchanged (a file an editor or a sync tool put there meanwhile was never
// read), and the output is known to hold all of it: the loop read the input
// whole and the output has a stream for everything it read, every
// attachment and the chapters (the finished output has been read back by
// then). Empty when deleted, else the notice to leave.
std::u16string DeleteSourceIfSafe(
    const std::u16string& inputPath, bool inputReadCompletely,
    const std::u16string& leftOut,
    const std::optional<tessor::FileIdentity>& readIdentity) {
  // Whatever else holds, a file that was not read must stay.
  if (!readIdentity || tessor::QueryFileIdentity(inputPath) != readIdentity) {
    return u"源文件在处理期间已被更改或替换，已保留源文件";
  }
  if (!inputReadCompletely) return u"输入文件未能完整读取，已保留源文件";
  if (!leftOut.empty()) return tessor::KeptSourceNotice(leftOut);
  if (tessor::RemoveFile(inputPath) != 0) return u"删除源文件失败";
  return std::u16string();
}

}  // namespace

int CVideoProcessor::EncryptVideoFile(const tagEncryptParams* params) {
  if (params == nullptr || !m_impl->initialized) return InvalidParameter;
  if (params->inputPath[0] == 0) {
    SetLastError(u"输入文件路径为空");
    return InvalidParameter;
  }
  if (params->password[0] == 0) {
    SetLastError(u"密码不能为空");
    return InvalidParameter;
  }
  // Every copy of the password is wiped before its memory is given back.
  CryptoPP::FixedSizeSecBlock<char, kPasswordBytes> utf8;
  if (!tessor::WideToUtf8Buffer(tessor::FromHost(params->password),
                                std::size(params->password), utf8.data(),
                                utf8.size())) {
    SetLastError(u"密码转换失败");
    return InvalidParameter;
  }
  std::string password(utf8.data());
  const bool keyed = m_impl->cipher->InitializeEncryption(password);
  tessor::WipeString(password);
  if (!keyed) {
    SetLastError(u"初始化AES加密器失败");
    return EncryptFailed;
  }
  m_impl->progressCallback = params->progressCallback;
  m_impl->userData = params->userData;
  return ProcessVideoEncryption(params);
}

int CVideoProcessor::ProcessVideoEncryption(const tagEncryptParams* params) {
  Impl& d = *m_impl;
  const std::u16string inputPath = FieldText(params->inputPath);
  std::string input;
  if (!tessor::WideToUtf8(inputPath.c_str(), kPathBytes, input)) {
    SetLastError(u"输入文件路径转换失败");
    return InvalidParameter;
  }
  std::string directory;
  if (!tessor::WideToUtf8(FieldText(params->outputDirectory).c_str(),
                          kPathBytes, directory)) {
    SetLastError(u"文件输出路径转换失败");
    return InvalidParameter;
  }
  // The exception handlers delete only what this run named.
  d.tempOutputPath.clear();
  // A failed run leaves nothing of its output; the file is closed first, as
  // Windows deletes no open file. Only the name this run chose is deleted.
  const auto discardOutput = [this, &d](int code) {
    CloseFiles();
    if (!d.tempOutputPath.empty()) tessor::DeleteFileIfExists(d.tempOutputPath);
    return code;
  };
  const auto abandon = [this, &discardOutput](const char16_t* text) {
    SetLastError(text);
    return discardOutput(EncryptFailed);
  };

  try {
    int result = OpenInputFile(input.c_str());
    if (result != Success) return result;

    const std::string extension = tessor::GetFileExtension(input);
    if (!tessor::IsSupportedFileExtension(extension)) {
      SetLastError(u"不支持的文件格式: " + tessor::Utf8ToWide(extension));
      return UnsupportedFormat;
    }
    const AVCodecID video = ChosenVideoCodec(*d.inputCtx, d.videoStreamIndex);
    if (IsUnwritableRealVideo(extension, video)) {
      SetLastError(
          u"无法写入RealVideo 3.0/4.0视频流: RealMedia封装器只能如实写入"
          u"RV10/RV20");
      return CreateOutputFailed;
    }
    d.videoEncryptType = tessor::GetVideoEncryptTypeByExtension(extension);
    d.audioEncryptType = tessor::GetAudioEncryptTypeByExtension(extension);

    const std::string tempPath = GenerateOutputPath(input, directory, true);
    // The naming stage has left its text: no name fits.
    if (tempPath.empty()) return CreateOutputFailed;
    result =
        CreateOutputFile(tempPath.c_str(), MuxerForExtension(extension, video));
    if (result != Success) return discardOutput(result);

    const int64_t size = InputSize(inputPath);
    d.totalSteps = tessor::ProgressTotal(*d.inputCtx, d.videoStreamIndex,
                                         d.audioStreamIndex, size);
    const bool large = size > tessor::kLargeInputBytes;
    if (large) UpdateProgress(0, 100, u"开始处理大文件...");
    d.bytesProcessed = 0;
    d.inputFileSize = size > 0 ? size : 0;

    std::u16string reason;
    if (!ValidateInputStreams(reason)) {
      if (!TryRepairInputStreams()) {
        SetLastError(u"输入文件无效: " + reason);
        return discardOutput(InvalidInputFile);
      }
      if (!ValidateInputStreams(reason)) {
        SetLastError(u"输入文件无效且无法修复: " + reason);
        return discardOutput(InvalidInputFile);
      }
    }
    PrepareOutputMemory();
    tessor::DropImplausibleDurations(*d.outputCtx, d.inputFileSize);

    std::u16string headerError;
    result = WriteHeader(*d.outputCtx, *d.inputCtx,
                         InputSize(inputPath) > tessor::kLargeInputBytes,
                         headerError);
    if (result != Success) {
      SetLastError(headerError);
      return discardOutput(result);
    }

    result = ProcessPacketsWithErrorHandling(true);
    if (result != Success) return discardOutput(result);
    const std::u16string streamsLeftOut = tessor::StreamsLeftOut(
        *d.inputCtx, *d.outputCtx, d.streamMap, d.unwrittenPackets);
    const tessor::SourceChapters chapters =
        tessor::ChaptersOfSource(*d.inputCtx);
    const int finished = WriteTrailerAndClose(*d.outputCtx);
    CloseFiles();
    if (finished < 0) {
      SetLastError(u"写入输出文件失败 (" +
                   tessor::GetAVErrorDescription(finished) + u")");
      return discardOutput(EncryptFailed);
    }
    UpdateProgress(d.totalSteps, d.totalSteps, u"加密完成，正在最终化文件...");
    // A muxer may have rewritten, merged or dropped enciphered payloads
    // without a complaint: only an output that reads back as written gets
    // its final name.
    std::vector<tessor::ChapterMark> chaptersRead;
    const std::u16string readBack =
        tessor::ReadBackFailure(d.tempOutputPath, d.written, chaptersRead);
    if (!readBack.empty()) {
      SetLastError(readBack);
      return discardOutput(EncryptFailed);
    }
    const std::u16string leftOut = tessor::ContentLeftOut(
        streamsLeftOut, tessor::ChaptersLeftOut(chapters, chaptersRead));

    result = FinalizeTempFile(d.tempOutputPath, d.sourceExtension,
                              d.extensionChangedToMp4);
    if (result != Success) return discardOutput(result);
    // A source kept although its deletion was asked for is told in the last
    // report too: the one-call exports hand a host no text on success.
    std::u16string sourceNotice;
    if (params->deleteSourceFile) {
      sourceNotice = DeleteSourceIfSafe(inputPath, d.inputReadCompletely,
                                        leftOut, d.inputIdentity);
      if (!sourceNotice.empty()) SetLastError(sourceNotice);
    }
    UpdateProgress(d.totalSteps, d.totalSteps, u"加密完成，正在做文件校验...");
    if (tessor::SmartFileVerify(d.finalOutputPath).empty()) {
      UpdateProgress(d.totalSteps, d.totalSteps, u"文件校验失败");
    }
    if (!sourceNotice.empty()) {
      UpdateProgress(d.totalSteps, d.totalSteps, sourceNotice);
    }
  } catch (const std::exception&) {
    return abandon(u"加密过程中发生异常");
  } catch (...) {
    return abandon(u"加密过程中发生未知异常");
  }
  CloseFiles();
  return Success;
}

extern "C" {

int EncryptVideo(const tagEncryptParams* params) {
  if (params == nullptr) return tessor::RejectNullArgument();
  return tessor::RunOnOneCallProcessor([params](CVideoProcessor& processor) {
    const int result = processor.EncryptVideoFile(params);
    if (result == Success) {
      g_finalOutputPath =
          tessor::FromHost(processor.GetFinalOuptPath().c_str());
    }
    return result;
  });
}

int EncryptVideoFile(const tagEncryptParams* params)
    __attribute__((alias("EncryptVideo"), copy(EncryptVideo)));

int VideoProcessor_EncryptVideo(CVideoProcessor* processor,
                                const tagEncryptParams* params) {
  if (processor == nullptr || params == nullptr) return InvalidParameter;
  return processor->EncryptVideoFile(params);
}

}  // extern "C"

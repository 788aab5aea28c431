// Opens the processor's private record and stages to the unit tests.
#ifndef TESSOR_PROCESSOR_TEST_PEER_H
#define TESSOR_PROCESSOR_TEST_PEER_H

#include <string>

#include "processor_impl.h"
#include "tessorlib.h"

// Apart from Record, each static function forwards to the CVideoProcessor member of the same name
// with its arguments unchanged, so tests can drive single stages; the class holds no state of its
// own.
class ProcessorTestPeer {
 public:
  using P = CVideoProcessor;
  // Returns the object behind m_impl by reference, so tests can read and set its fields directly,
  // as the processor tests do with stream indices and contexts.
  static P::Impl& Record(P& p) { return *p.m_impl; }

  static void CloseFiles(P& p) { p.CloseFiles(); }
  static void SetLastError(P& p, const std::u16string& t) { p.SetLastError(t); }
  // Arguments go in the order current, total, message, and the processor tests see that same order
  // in the callback's report.
  static void UpdateProgress(P& p, uint32_t c, uint32_t t,
                             const std::u16string& m) {
    p.UpdateProgress(c, t, m);
  }
  static bool InitializeFFmpeg(P& p) { return p.InitializeFFmpeg(); }
  static void CleanupFFmpeg(P& p) { p.CleanupFFmpeg(); }

  static int ProcessVideoEncryption(P& p, const tagEncryptParams* r) {
    return p.ProcessVideoEncryption(r);
  }
  static int OpenInputFile(P& p, const char* path) { return p.OpenInputFile(path); }
  // reason is a non-const reference, so the stage can write its explanation back to the caller.
  static bool ValidateInputStreams(P& p, std::u16string& reason) {
    return p.ValidateInputStreams(reason);
  }
  static bool TryRepairInputStreams(P& p) { return p.TryRepairInputStreams(); }

  // The path stages take and return std::string, while the error and progress text above are
  // UTF-16.
  static std::string GenerateOutputPath(P& p, const std::string& in,
                                        const std::string& dir, bool encrypt) {
    return p.GenerateOutputPath(in, dir, encrypt);
  }
  static std::string GenerateTempOutputPath(P& p, const std::string& dir,
                                            const std::string& base,
                                            const std::string& ext) {
    return p.GenerateTempOutputPath(dir, base, ext);
  }
  static int FinalizeTempFile(P& p, const std::string& temp,
                              const std::string& ext, bool changed) {
    return p.FinalizeTempFile(temp, ext, changed);
  }
  static int RenameOutputFile(P& p, const std::string& from,
                              const std::string& to) {
    return p.RenameOutputFile(from, to);
  }

  static int CreateOutputFile(P& p, const char* path, const char* format) {
    return p.CreateOutputFile(path, format);
  }
  static void PrepareOutputMemory(P& p) { p.PrepareOutputMemory(); }
  static bool ValidateStreamMetadata(P& p, int index) {
    return p.ValidateStreamMetadata(index);
  }
  static bool VerifyOutputMetadata(P& p) { return p.VerifyOutputMetadata(); }
  static const char* GetCompatibleOutputFormat(P& p, int codecId) {
    return p.GetCompatibleOutputFormat(codecId);
  }

  static int ProcessPacketsWithErrorHandling(P& p, bool encrypt) {
    return p.ProcessPacketsWithErrorHandling(encrypt);
  }
  // Packet stages receive a packet the caller supplies, along with the same encrypt flag the
  // packet loop takes.
  static bool ProcessPacket(P& p, AVPacket* packet, bool encrypt) {
    return p.ProcessPacket(packet, encrypt);
  }
  static bool ProcessVideoPacket(P& p, AVPacket* packet, bool encrypt) {
    return p.ProcessVideoPacket(packet, encrypt);
  }
  static bool ProcessAudioPacket(P& p, AVPacket* packet, bool encrypt) {
    return p.ProcessAudioPacket(packet, encrypt);
  }
  static void FixStreamTimestamps(P& p, AVPacket* packet) {
    p.FixStreamTimestamps(packet);
  }
  static VideoEncryptType GetOptimalEncryptType(P& p, int codecId) {
    return p.GetOptimalEncryptType(codecId);
  }

  // The format context is passed in rather than taken from the record, so a test can count key
  // frames in any opened input.
  static int CountKeyFramesOptimized(P& p, AVFormatContext* ctx, int index) {
    return p.CountKeyFramesOptimized(ctx, index);
  }
};

#endif

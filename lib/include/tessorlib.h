/* TessorLib: copies a video file packet by packet into a new container,
 * enciphering the payloads of its chosen video stream and scrambling those of
 * its chosen audio stream.
 *
 * The functions and records are plain C; the class CVideoProcessor is
 * available to C++ hosts. Every text that crosses this boundary is UTF-16,
 * NUL-terminated. */
#ifndef TESSORLIB_H
#define TESSORLIB_H

#include <stdint.h>

#ifdef __cplusplus
#include <memory>
#include <string>
#else
#include <stdbool.h>
#ifndef _WIN32
#include <uchar.h>
#endif
#endif

#if defined(_WIN32)
#define TESSOR_CALL __cdecl
#ifdef TESSOR_BUILDING
#define TESSOR_API __declspec(dllexport)
#else
#define TESSOR_API __declspec(dllimport)
#endif
#else
#define TESSOR_CALL
#define TESSOR_API __attribute__((visibility("default")))
#endif

/* One UTF-16 code unit: the platform's own wide character on Windows. */
#if defined(_WIN32)
typedef wchar_t TessorChar;
#else
typedef char16_t TessorChar;
#endif

/* Called synchronously during a run; message is valid only during the call.
 * current and total are 32-bit on every platform. */
typedef void(TESSOR_CALL* ProgressCallback)(uint32_t current, uint32_t total,
                                            const TessorChar* message,
                                            void* userData);

typedef enum ErrorCode {
  Success = 0,
  InvalidParameter = 1,
  OpenInputFailed = 2,
  StreamInfoFailed = 3,
  NoVideoStream = 4,
  NoAudioStream = 5,
  OpenDecoderFailed = 6,
  OpenEncoderFailed = 7,
  OutOfMemory = 8,
  CreateOutputFailed = 9,
  WriteHeaderFailed = 10,
  EncryptFailed = 11,
  DecryptFailed = 12,
  UnsupportedFormat = 13,
  FileExists = 14,
  InvalidPassword = 15,
  InvalidInputFile = 16
} ErrorCode;

/* The request of one encryption; the library only reads it. Default
 * alignment, so that host and library lay it out alike. */
typedef struct tagEncryptParams {
  uint32_t reserved;
  ProgressCallback progressCallback;
  void* userData;
  bool deleteSourceFile;
  TessorChar inputPath[512];
  TessorChar outputDirectory[512];
  TessorChar password[128];
} tagEncryptParams;

/* A file's media properties, filled by GetVideoFileInfo. */
typedef struct tagVideoFileInfo {
  int32_t durationSeconds;
  int64_t fileSize;
  int32_t width;
  int32_t height;
  int32_t bitRate;
  int32_t frameRate;
  int32_t reserved;
  TessorChar formatName[32];
  TessorChar codecName[32];
  TessorChar creationTime[64];
  TessorChar modificationTime[64];
} tagVideoFileInfo;

#ifdef __cplusplus
class CVideoProcessor;
extern "C" {
#else
typedef struct CVideoProcessor CVideoProcessor;
#endif

TESSOR_API int TESSOR_CALL InitializeTessor(void);
TESSOR_API void TESSOR_CALL CleanupTessor(void);

TESSOR_API const TessorChar* TESSOR_CALL GetErrorContent(int code);
TESSOR_API const TessorChar* TESSOR_CALL GetErrorDescription(int code);
TESSOR_API const TessorChar* TESSOR_CALL GetLastErrorMessage(void);
TESSOR_API const TessorChar* TESSOR_CALL GetFinalOuptPath(void);
TESSOR_API const TessorChar* TESSOR_CALL GetFileMD5(void);

TESSOR_API CVideoProcessor* TESSOR_CALL CreateVideoProcessor(void);
TESSOR_API void TESSOR_CALL DestroyVideoProcessor(CVideoProcessor* processor);

TESSOR_API int TESSOR_CALL EncryptVideo(const tagEncryptParams* params);
TESSOR_API int TESSOR_CALL EncryptVideoFile(const tagEncryptParams* params);
TESSOR_API int TESSOR_CALL BatchEncryptFiles(const TessorChar* const* files,
                                             int count,
                                             const TessorChar* password,
                                             ProgressCallback callback,
                                             void* userData);
TESSOR_API int TESSOR_CALL VideoProcessor_EncryptVideo(
    CVideoProcessor* processor, const tagEncryptParams* params);

TESSOR_API const TessorChar* TESSOR_CALL FileMD5(const TessorChar* path);

TESSOR_API int TESSOR_CALL GetVideoFileInfo(const TessorChar* path,
                                            tagVideoFileInfo* info);
TESSOR_API int TESSOR_CALL GetVideoInfo(const TessorChar* path,
                                        tagVideoFileInfo* info);
TESSOR_API int TESSOR_CALL GetVideoKeyFrameCount(const TessorChar* path,
                                                 int* count);
TESSOR_API int TESSOR_CALL VideoProcessor_GetFileInfo(
    CVideoProcessor* processor, const TessorChar* path, tagVideoFileInfo* info);

#ifdef __cplusplus
}

struct AVFormatContext;
struct AVPacket;
enum VideoEncryptType : int;

/* The processing object. All of its state lives in its private record. */
class TESSOR_API CVideoProcessor {
 public:
  CVideoProcessor();
  virtual ~CVideoProcessor();
  CVideoProcessor(const CVideoProcessor&) = delete;
  CVideoProcessor& operator=(const CVideoProcessor&) = delete;

  int EncryptVideoFile(const tagEncryptParams* params);
  int GetFileInfo(const TessorChar* path, tagVideoFileInfo* info);
  int GetVideoKeyFrameCount(const TessorChar* path, int* count);
  void SetProgressCallback(ProgressCallback callback, void* userData);
  const TessorChar* GetLastError() const;
  std::basic_string<TessorChar> GetFinalOuptPath();

 private:
  struct Impl;
  friend class ProcessorTestPeer;  // the unit tests drive the stages directly

  void CloseFiles();
  void SetLastError(const std::u16string& text);
  void UpdateProgress(uint32_t current, uint32_t total,
                      const std::u16string& message);
  bool InitializeFFmpeg();
  void CleanupFFmpeg();

  int ProcessVideoEncryption(const tagEncryptParams* params);

  int OpenInputFile(const char* path);
  bool ValidateInputStreams(std::u16string& reason);
  bool TryRepairInputStreams();

  std::string GenerateOutputPath(const std::string& inputPath,
                                 const std::string& outputDirectory,
                                 bool encrypt);
  std::string GenerateTempOutputPath(const std::string& directory,
                                     const std::string& baseName,
                                     const std::string& extension);
  int FinalizeTempFile(const std::string& tempPath,
                       const std::string& extension, bool changedToMp4);
  int RenameOutputFile(const std::string& source,
                       const std::string& destination);

  int CreateOutputFile(const char* path, const char* formatName);
  void PrepareOutputMemory();
  bool ValidateStreamMetadata(int inputStreamIndex);
  bool VerifyOutputMetadata();
  /* codecId is an AVCodecID; FFmpeg's enum cannot be declared here without
   * its headers. */
  const char* GetCompatibleOutputFormat(int codecId);

  int ProcessPacketsWithErrorHandling(bool encrypt);
  bool ProcessPacket(AVPacket* packet, bool encrypt);
  bool ProcessVideoPacket(AVPacket* packet, bool encrypt);
  bool ProcessAudioPacket(AVPacket* packet, bool encrypt);
  void FixStreamTimestamps(AVPacket* packet);
  VideoEncryptType GetOptimalEncryptType(int codecId);

  int CountKeyFramesOptimized(AVFormatContext* context, int streamIndex);

  std::unique_ptr<Impl> m_impl;
};
#endif

#endif /* TESSORLIB_H */

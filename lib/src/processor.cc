/*
 * Owns the FFmpeg input and output contexts through m_impl, keeps the last error text and forwards
 * progress to an optional host callback. The constructor and InitializeFFmpeg start FFmpeg
 * networking. The destructor and CleanupFFmpeg call CloseFiles before shutting networking down.
 */
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
}

#include "host_text.h"
#include "processor_impl.h"

CVideoProcessor::CVideoProcessor() : m_impl(std::make_unique<Impl>()) {
  avformat_network_init();
  m_impl->initialized = true;
}

CVideoProcessor::~CVideoProcessor() {
  CloseFiles();
  avformat_network_deinit();
}

void CVideoProcessor::CloseFiles() {
  Impl& d = *m_impl;
  if (d.inputCtx != nullptr) avformat_close_input(&d.inputCtx);
  if (d.outputCtx != nullptr) {
    // An output whose format has AVFMT_NOFILE never had an I/O context opened, so pb is closed
    // only for the other formats, and always before the context is freed.
    if (d.outputCtx->oformat != nullptr &&
        !(d.outputCtx->oformat->flags & AVFMT_NOFILE)) {
      avio_closep(&d.outputCtx->pb);
    }
    avformat_free_context(d.outputCtx);
    d.outputCtx = nullptr;
  }
  // With both contexts gone, the stream indexes and the map must not point into them.
  d.videoStreamIndex = -1;
  d.audioStreamIndex = -1;
  d.streamMap.clear();
}

void CVideoProcessor::SetLastError(const std::u16string& text) {
  // Passing lastError itself would copy a string onto itself, so that case is skipped.
  if (&text != &m_impl->lastError) m_impl->lastError = text;
}

const TessorChar* CVideoProcessor::GetLastError() const {
  return tessor::ToHost(m_impl->lastError.c_str());
}

std::basic_string<TessorChar> CVideoProcessor::GetFinalOuptPath() {
  const std::u16string& path = m_impl->finalOutputPath;
  return std::basic_string<TessorChar>(path.begin(), path.end());
}

void CVideoProcessor::SetProgressCallback(ProgressCallback callback,
                                          void* userData) {
  m_impl->progressCallback = callback;
  m_impl->userData = userData;
}

void CVideoProcessor::UpdateProgress(uint32_t current, uint32_t total,
                                     const std::u16string& message) {
  if (m_impl->progressCallback == nullptr) return;
  // The callback gets a pointer into this local copy, valid only for the length of the call.
  const std::u16string copy(message);
  m_impl->progressCallback(current, total, tessor::ToHost(copy.c_str()),
                           m_impl->userData);
}

bool CVideoProcessor::InitializeFFmpeg() {
  avformat_network_init();
  m_impl->initialized = true;
  return true;
}

void CVideoProcessor::CleanupFFmpeg() {
  CloseFiles();
  avformat_network_deinit();
  m_impl->initialized = false;
}

extern "C" {

// Each processor from here must be released with DestroyVideoProcessor, which runs the destructor
// and so closes files and shuts down networking.
CVideoProcessor* CreateVideoProcessor(void) { return new CVideoProcessor(); }

void DestroyVideoProcessor(CVideoProcessor* processor) { delete processor; }
}

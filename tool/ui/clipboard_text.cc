/*
 * Copies a wide string to the clipboard as CF_UNICODETEXT using two scope guards. One closes the
 * clipboard on every return once it is open. The other frees the global block unless the clipboard
 * took it. The steps run open, empty, allocate, fill and hand over, and each failure returns its
 * own ClipboardResult.
 */
#include "ui/clipboard_text.h"

#include <cstring>
#include <cwchar>

namespace {

class OpenClipboardScope {
 public:
  explicit OpenClipboardScope(HWND owner) : m_open(OpenClipboard(owner)) {}
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
  ~OpenClipboardScope() {
    if (m_open) CloseClipboard();
  }
  bool IsOpen() const { return m_open; }

 private:
  bool m_open;
};

// A moveable global block, freed unless the clipboard took it over.
class GlobalBlock {
 public:
  explicit GlobalBlock(SIZE_T bytes) : m_block(GlobalAlloc(GMEM_MOVEABLE, bytes)) {}
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  ~GlobalBlock() {
    if (m_block != nullptr) GlobalFree(m_block);
  }
  HGLOBAL Get() const { return m_block; }
  // Only forgets the handle, so the destructor no longer frees a block the clipboard now holds.
  void Release() { m_block = nullptr; }

 private:
  HGLOBAL m_block;
};

// Copies the text under a lock; a failed lock returns false and leaves the block for its guard to
// free.
bool Fill(HGLOBAL block, const wchar_t* text, SIZE_T bytes) {
  void* memory = GlobalLock(block);
  if (memory == nullptr) return false;
  std::memcpy(memory, text, bytes);
  GlobalUnlock(block);
  return true;
}

}  // namespace

ClipboardResult CopyTextToClipboard(HWND owner, const wchar_t* text) {
  OpenClipboardScope clipboard(owner);
  if (!clipboard.IsOpen()) return ClipboardResult::kNotOpened;
  // Emptied before the allocation, so any later failure leaves the clipboard empty, as kNoMemory
  // describes.
  EmptyClipboard();
  // The text with its terminating null character.
  const SIZE_T bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
  GlobalBlock block(bytes);
  if (block.Get() == nullptr || !Fill(block.Get(), text, bytes)) {
    return ClipboardResult::kNoMemory;
  }
  // On failure the block is still owned by the guard, which frees it on return.
  if (SetClipboardData(CF_UNICODETEXT, block.Get()) == nullptr) {
    return ClipboardResult::kRefused;
  }
  // The system owns the block once the clipboard holds it.
  block.Release();
  return ClipboardResult::kCopied;
}

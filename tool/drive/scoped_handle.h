#ifndef OMBRA_DRIVE_SCOPED_HANDLE_H_
#define OMBRA_DRIVE_SCOPED_HANDLE_H_

#include <windows.h>

#include "drive/device_io.h"

// Owns one device handle, so that it is closed on every way out of a reader,
// an exception from a string allocation included.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : m_handle(handle) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  // Drivers hand out either value for a failed open.
  bool IsValid() const {
    return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE;
  }
  HANDLE Get() const { return m_handle; }

  void Close() {
    if (IsValid()) device_io::Close(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE m_handle;
};

#endif  // OMBRA_DRIVE_SCOPED_HANDLE_H_

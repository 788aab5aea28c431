#include "tmpfs_mount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace tessor::testing {

TmpfsMount::TmpfsMount(const std::string& directory, long sizeBytes,
                       bool readOnly)
    : directory_(directory) {
  const std::string options = "size=" + std::to_string(sizeBytes);
  const unsigned long flags =
      MS_NOSUID | MS_NODEV | MS_NOEXEC | (readOnly ? MS_RDONLY : 0);
  if (mount("tmpfs", directory.c_str(), "tmpfs", flags, options.c_str()) != 0) {
    error_ =
        "cannot mount a tmpfs on " + directory + ": " + std::strerror(errno);
  }
}

TmpfsMount::~TmpfsMount() {
  // Detached, so that nothing left open on it can keep it mounted.
  if (mounted()) umount2(directory_.c_str(), MNT_DETACH);
}

}  // namespace tessor::testing

// A small file system of its own for one test, mounted on a directory and
// unmounted when the owner goes: the faults of a full or read-only disk
// without touching the machine's disks. Mounting needs root.
#ifndef TESSOR_TMPFS_MOUNT_H
#define TESSOR_TMPFS_MOUNT_H

#include <string>

namespace tessor::testing {

class TmpfsMount {
 public:
  // sizeBytes bounds what the files on it may hold.
  TmpfsMount(const std::string& directory, long sizeBytes, bool readOnly);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return error_.empty(); }
  // Why mounting failed, for the message of a skipped test.
  const std::string& error() const { return error_; }

 private:
  std::string directory_;
  std::string error_;
};

}  // namespace tessor::testing

#endif

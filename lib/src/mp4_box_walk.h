// Whether the top-level boxes of an MP4-family file fill it exactly. Its
// reader parses the boxes front to back and takes a damaged one for the end
// of the file, so the fragments behind it are never read, and yet the read
// ends as at the end of a whole file.
#ifndef TESSOR_MP4_BOX_WALK_H
#define TESSOR_MP4_BOX_WALK_H

#include <string>

namespace tessor {

// True when every top-level box of the file at path (UTF-8) has a type of
// printable characters and a size that ends inside the file, and the last
// one ends where the file ends (a size of 0 reaches the end, as the
// standard allows for the last box); false when it cannot be read.
bool TopLevelBoxesFillFile(const std::string& path);

}  // namespace tessor

#endif

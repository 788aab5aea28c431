#ifndef TESSOR_AV_ERROR_H
#define TESSOR_AV_ERROR_H

#include <string>

namespace tessor {

// The UTF-16 text of an FFmpeg error code; always a text.
std::u16string GetAVErrorDescription(int code);

}  // namespace tessor

#endif

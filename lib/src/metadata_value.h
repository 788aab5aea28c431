// Reading one entry of an FFmpeg metadata dictionary (a file's, a stream's).
#ifndef TESSOR_METADATA_VALUE_H
#define TESSOR_METADATA_VALUE_H

extern "C" {
#include <libavutil/dict.h>
}

namespace tessor {

// The entry's text; null when the dictionary has no entry for key (an entry
// may hold the empty text).
inline const char* MetadataValue(const AVDictionary* metadata,
                                 const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
  return entry != nullptr ? entry->value : nullptr;
}

}  // namespace tessor

#endif

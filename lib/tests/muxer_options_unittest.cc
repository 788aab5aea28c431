// The header options by muxer, input size and HEVC input.
#include <gtest/gtest.h>

#include <string>

#include "muxer_options.h"

namespace tessor {
namespace {

// Lists every entry as "key=value;" in the order av_dict_get walks them. The empty key with
// AV_DICT_IGNORE_SUFFIX matches any key, and passing the previous entry resumes after it. An empty
// dictionary gives "".
std::string Listed(const Dictionary& options) {
  std::string text;
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av_dict_get(options.Get(), "", entry,
                              AV_DICT_IGNORE_SUFFIX)) != nullptr) {
    text += std::string(entry->key) + "=" + entry->value + ";";
  }
  return text;
}

struct OptionsCase {
  const char* muxer;
  MuxerFacts facts;  // large, HEVC
  const char* options;
};

TEST(MuxerOptions, ByMuxerSizeAndCodec) {
  // In these rows only mp4 and mov get movflags. faststart appears only where the input is not
  // large, and large_file=1 and the cluster limits only where it is large. brand and frag_duration
  // appear only for HEVC. avi, ipod, an upper-case "MP4" and a null muxer get nothing at all.
  const OptionsCase cases[] = {
      {"mp4",
       {false, false},
       "movflags=frag_keyframe+empty_moov+delay_moov+faststart;"},
      {"mov",
       {true, false},
       "movflags=frag_keyframe+empty_moov+delay_moov;large_file=1;"},
      {"mp4",
       {false, true},
       "movflags=frag_keyframe+empty_moov+delay_moov+faststart;brand=iso5;"
       "frag_duration=5000000;"},
      {"mov",
       {true, true},
       "movflags=frag_keyframe+empty_moov+delay_moov;large_file=1;brand=iso5;"
       "frag_duration=5000000;"},
      {"matroska", {false, true}, ""},
      {"matroska",
       {true, false},
       "cluster_size_limit=2M;cluster_time_limit=5000;"},
      {"webm",
       {true, false},
       "cluster_size_limit=2M;cluster_time_limit=5000;"},
      {"avi", {true, true}, ""},
      {"ipod", {false, false}, ""},
      {"MP4", {false, false}, ""},
      {nullptr, {true, true}, ""},
  };
  for (const OptionsCase& c : cases) {
    // A fresh Dictionary per case keeps one case's options out of the next.
    Dictionary options;
    SetMuxerOptions(options, c.muxer, c.facts);
    EXPECT_EQ(Listed(options), c.options)
        << (c.muxer ? c.muxer : "(none)") << " large " << c.facts.large
        << " hevc " << c.facts.hevc;
  }
}

}  // namespace
}  // namespace tessor

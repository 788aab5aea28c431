// The header options by muxer, input size, HEVC input and AC3 output.
#include <gtest/gtest.h>

#include <string>

#include "muxer_options.h"

namespace tessor {
namespace {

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
  MuxerFacts facts;  // large, HEVC, AC3
  const char* options;
};

TEST(MuxerOptions, ByMuxerSizeAndCodec) {
  const OptionsCase cases[] = {
      {"mp4",
       {false, false, false},
       "movflags=frag_keyframe+empty_moov+faststart;"},
      {"mov",
       {true, false, false},
       "movflags=frag_keyframe+empty_moov;large_file=1;"},
      {"mp4",
       {false, true, false},
       "movflags=frag_keyframe+empty_moov+faststart;brand=iso5;"
       "frag_duration=5000000;"},
      {"mov",
       {true, true, false},
       "movflags=frag_keyframe+empty_moov;large_file=1;brand=iso5;"
       "frag_duration=5000000;"},
      {"mp4",
       {false, false, true},
       "movflags=frag_keyframe+empty_moov+delay_moov+faststart;"},
      {"mov",
       {true, false, true},
       "movflags=frag_keyframe+empty_moov+delay_moov;large_file=1;"},
      {"matroska", {false, true, false}, ""},
      {"matroska",
       {true, false, false},
       "cluster_size_limit=2M;cluster_time_limit=5000;"},
      {"webm",
       {true, false, false},
       "cluster_size_limit=2M;cluster_time_limit=5000;"},
      {"avi", {true, true, true}, ""},
      {"ipod", {false, false, true}, ""},
      {"MP4", {false, false, false}, ""},
      {nullptr, {true, true, true}, ""},
  };
  for (const OptionsCase& c : cases) {
    Dictionary options;
    SetMuxerOptions(options, c.muxer, c.facts);
    EXPECT_EQ(Listed(options), c.options)
        << (c.muxer ? c.muxer : "(none)") << " large " << c.facts.large
        << " hevc " << c.facts.hevc << " ac3 " << c.facts.ac3;
  }
}

}  // namespace
}  // namespace tessor

// Proves that an encrypted output carries the input's packets: deciphering
// the output's payloads gives back every packet the input yields, byte for
// byte, also for an input that FFmpeg reads only in part.
#ifndef TESSOR_ENCRYPTED_ROUND_TRIP_H
#define TESSOR_ENCRYPTED_ROUND_TRIP_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessor::testing {

// The input's readable packets are those FFmpeg reads from it as the run
// does; the output is read without parsers, so that enciphered payloads are
// not split again. Each output packet must keep its input packet's size, as
// a reader deciphers packet by packet; only a program stream, whose reader
// cuts where its PES packets end, is compared by its bytes cut at the
// input's packet sizes.
//
// What the input must hold for a pass to prove the cipher and the scramble:
// of a damaged input, whatever FFmpeg can read; of a whole sample, packets in
// every stream, among them a chosen video and a chosen audio stream.
enum class InputHolds { kWhatIsReadable, kEveryStreamWithVideoAndAudio };

// Input streams named in leftOut are known to be missing from the output (the
// run reported them) and are not looked for.
::testing::AssertionResult PayloadsRoundTrip(
    const std::string& input, const std::string& output,
    const std::string& password,
    InputHolds holds = InputHolds::kWhatIsReadable,
    const std::vector<int>& leftOut = {});

}  // namespace tessor::testing

#endif

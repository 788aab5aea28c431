/*
 * Checks an encrypted output against its input packet by packet. ReadPayloads collects every
 * packet's bytes per stream, parsed for the input and unparsed for the output, and notes the best
 * video and audio streams and the container's quirks. PayloadsRoundTrip then pairs each input
 * stream with one unused output stream: CompareStream cuts the output bytes at the input's packet
 * sizes and passes each piece through Decipher, which undoes the cipher for the chosen video, the
 * scramble for the chosen audio and leaves other streams alone. Any output stream left unpaired
 * yet holding packets fails the check.
 */
#include "encrypted_round_trip.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <string>
#include <vector>

#include "cipher.h"
#include "extension_tables.h"
#include "ffmpeg_ptr.h"
#include "local_file.h"
#include "naming.h"

namespace tessor::testing {
namespace {

// One stream's packets in reading order, with the kind and codec taken from its parameters after
// all packets are read.
struct StreamPayloads {
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  AVCodecID codec = AV_CODEC_ID_NONE;
  std::vector<std::string> packets;
};

// video and audio stay -1 when the file was read without parsing, or when no such stream was
// found.
struct FilePayloads {
  std::vector<StreamPayloads> streams;
  int video = -1;
  int audio = -1;
  // A program stream's reader cuts packets where its PES packets end.
  bool keepsBoundaries = true;
  // The MP4 and FLV writers store AAC without ADTS headers.
  bool storesRawAac = false;
};

// noParse keeps the payloads as the muxer stored them; the streams of a
// container without a header appear as their first packet does.
bool ReadPayloads(const std::string& path, bool noParse, FilePayloads& out) {
  // The context is allocated here rather than by the opener so that the flags below are set before
  // the file is opened.
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) return false;
  if (noParse) raw->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
  if (OpenLocalInput(&raw, path, nullptr) != 0) return false;
  InputContextPtr context(raw);
  if (!noParse) {
    // Only the parsed input needs the stream probe, since only it chooses the best video and audio
    // streams.
    if (avformat_find_stream_info(raw, nullptr) < 0) return false;
    out.video =
        av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    out.audio =
        av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  }
  PacketPtr packet(av_packet_alloc());
  while (av_read_frame(raw, packet.get()) >= 0) {
    // Resized on every packet because a headerless container adds streams when their first packet
    // shows up, so nb_streams can grow while reading.
    out.streams.resize(raw->nb_streams);
    const int index = packet->stream_index;
    out.streams[index].packets.emplace_back(
        reinterpret_cast<const char*>(packet->data), packet->size);
    av_packet_unref(packet.get());
  }
  // Resized once more so that a stream that never yielded a packet still has an entry, with an
  // empty packet list.
  out.streams.resize(raw->nb_streams);
  const std::string format = raw->iformat->name;
  // An input read as "mpeg", a program stream, is compared by bytes only and not by packet sizes.
  out.keepsBoundaries = format != "mpeg";
  out.storesRawAac = format == "flv" || format.find("mp4") != std::string::npos;
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    out.streams[i].type = raw->streams[i]->codecpar->codec_type;
    out.streams[i].codec = raw->streams[i]->codecpar->codec_id;
  }
  return true;
}

// What the run hands such a writer: each packet without its ADTS header,
// 7 bytes, or 9 with a checksum.
void StripAdtsHeaders(StreamPayloads& stream) {
  // Only AAC payloads are touched; other codecs keep their bytes.
  if (stream.codec != AV_CODEC_ID_AAC) return;
  for (std::string& packet : stream.packets) {
    const bool adts = packet.size() > 9 &&
                      static_cast<uint8_t>(packet[0]) == 0xff &&
                      (static_cast<uint8_t>(packet[1]) & 0xf0) == 0xf0;
    // The protection-absent bit set means no checksum, so 7 bytes go; clear means 9. Packets of 9
    // bytes or fewer are never taken for ADTS.
    if (adts) packet.erase(0, (packet[1] & 1) != 0 ? 7 : 9);
  }
}

std::string Joined(const StreamPayloads& stream) {
  std::string bytes;
  for (const std::string& packet : stream.packets) bytes += packet;
  return bytes;
}

// What the run did to a stream's payloads.
enum class Role { kChosenVideo, kChosenAudio, kCopied };

// Rebuilds the run's cipher from the input's extension and the password, so the same video
// encryption type and audio scramble type apply as in the run.
class Decipher {
 public:
  Decipher(const std::string& input, const std::string& password) {
    const std::string extension = GetFileExtension(input);
    videoType_ = GetVideoEncryptTypeByExtension(extension);
    audioType_ = GetAudioEncryptTypeByExtension(extension);
    ready_ = cipher_.InitializeEncryption(password);
  }
  bool ready() const { return ready_; }

  // Chosen video is decrypted from its offset, 0 for a whole-packet type and otherwise past the
  // clear bytes; chosen audio goes through the scramble once more, which this comparison expects
  // to restore the input; a copied stream comes back unchanged.
  std::string Apply(std::string payload, Role role) {
    auto* data = reinterpret_cast<uint8_t*>(payload.data());
    const auto size = static_cast<uint32_t>(payload.size());
    if (role == Role::kChosenVideo) {
      const uint32_t offset =
          videoType_ == EncryptWholePacket ? 0 : cipher_.m_videoClearBytes;
      cipher_.DecryptPacketData(data, size, offset);
    } else if (role == Role::kChosenAudio) {
      cipher_.ScrambleAudioData(data, size, audioType_);
    }
    return payload;
  }

 private:
  CVideoAESCommon cipher_;
  VideoEncryptType videoType_;
  AudioScrambleType audioType_;
  bool ready_ = false;
};

// Cuts the output stream's bytes at the input's packet sizes, deciphers
// each piece and compares it with its input packet.
::testing::AssertionResult CompareStream(const StreamPayloads& input,
                                         const StreamPayloads& output,
                                         bool keepsBoundaries, Role role,
                                         Decipher& decipher) {
  // Packet sizes are checked only over the packets both sides hold; a difference in count shows up
  // later as a short or long byte total.
  if (keepsBoundaries) {
    for (size_t n = 0; n < input.packets.size() && n < output.packets.size();
         ++n) {
      if (output.packets[n].size() != input.packets[n].size()) {
        return ::testing::AssertionFailure()
               << "packet " << n << " holds " << output.packets[n].size()
               << " bytes for " << input.packets[n].size();
      }
    }
  }
  // With input packets of 3 and 5 bytes, the joined output must hold exactly 8 bytes; pieces [0,
  // 3) and [3, 8) are deciphered and compared in turn.
  const std::string bytes = Joined(output);
  size_t at = 0;
  for (size_t n = 0; n < input.packets.size(); ++n) {
    const std::string& expected = input.packets[n];
    if (at + expected.size() > bytes.size()) {
      return ::testing::AssertionFailure() << "it ends before packet " << n;
    }
    if (decipher.Apply(bytes.substr(at, expected.size()), role) != expected) {
      return ::testing::AssertionFailure()
             << "packet " << n << " does not come back";
    }
    at += expected.size();
  }
  // Bytes left after the last input packet mean the output carries more than the input, which also
  // fails.
  if (at != bytes.size()) {
    return ::testing::AssertionFailure()
           << "it holds " << bytes.size() - at << " bytes more";
  }
  return ::testing::AssertionSuccess();
}

bool HasPackets(const StreamPayloads& stream) {
  return !stream.packets.empty();
}

::testing::AssertionResult HoldsEnough(const FilePayloads& in,
                                       InputHolds holds) {
  // A damaged input passes with whatever it holds; only a whole sample must provide both chosen
  // streams and a packet in every stream.
  if (holds == InputHolds::kWhatIsReadable) {
    return ::testing::AssertionSuccess();
  }
  if (in.video < 0 || in.audio < 0) {
    return ::testing::AssertionFailure()
           << "the input lacks a video or an audio stream";
  }
  for (size_t i = 0; i < in.streams.size(); ++i) {
    if (!HasPackets(in.streams[i])) {
      return ::testing::AssertionFailure()
             << "input stream " << i << " holds no packet";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult PayloadsRoundTrip(const std::string& input,
                                             const std::string& output,
                                             const std::string& password,
                                             InputHolds holds,
                                             const std::vector<int>& leftOut) {
  FilePayloads in, out;
  if (!ReadPayloads(input, false, in)) {
    return ::testing::AssertionFailure() << "cannot read " << input;
  }
  ::testing::AssertionResult enough = HoldsEnough(in, holds);
  if (!enough) return enough;
  // FFmpeg's own readers cannot open every container that holds no packet.
  if (std::none_of(in.streams.begin(), in.streams.end(), HasPackets)) {
    return ::testing::AssertionSuccess();
  }
  if (!ReadPayloads(output, true, out)) {
    return ::testing::AssertionFailure() << "cannot read " << output;
  }
  // The input's ADTS headers are removed only when the output's container keeps raw AAC, so both
  // sides hold the same AAC bytes.
  if (out.storesRawAac) {
    for (StreamPayloads& stream : in.streams) StripAdtsHeaders(stream);
  }
  Decipher decipher(input, password);
  if (!decipher.ready()) return ::testing::AssertionFailure() << "no key";
  // Each input stream finds the output stream that carries its packets: a
  // headerless output names its streams' kinds from the enciphered bytes.
  std::vector<bool> paired(out.streams.size(), false);
  for (size_t i = 0; i < in.streams.size(); ++i) {
    const int index = static_cast<int>(i);
    // Empty input streams and those named in leftOut are never looked for, and the output streams
    // they might match stay unpaired.
    if (!HasPackets(in.streams[i]) ||
        std::find(leftOut.begin(), leftOut.end(), index) != leftOut.end()) {
      continue;
    }
    // The role follows the input's chosen streams, as the run enciphers only those two.
    const Role role = index == in.video   ? Role::kChosenVideo
                      : index == in.audio ? Role::kChosenAudio
                                          : Role::kCopied;
    // Why each candidate failed tells a broken cipher from a lost stream.
    ::testing::AssertionResult found = ::testing::AssertionFailure()
                                       << "input stream " << i
                                       << " is missing from the output";
    // Stops at the first output stream that compares equal; each failed candidate appends its
    // reason to the message that is returned if none matches.
    for (size_t o = 0; o < out.streams.size() && !found; ++o) {
      if (paired[o]) continue;
      const ::testing::AssertionResult compared = CompareStream(
          in.streams[i], out.streams[o], out.keepsBoundaries, role, decipher);
      paired[o] = static_cast<bool>(compared);
      if (compared) {
        found = compared;
      } else {
        found << "; output stream " << o << ": " << compared.message();
      }
    }
    if (!found) return found;
  }
  // Checked only after every input stream is paired: an unpaired output stream that holds packets
  // means the output carries data from no input stream.
  for (size_t o = 0; o < out.streams.size(); ++o) {
    if (!paired[o] && HasPackets(out.streams[o])) {
      return ::testing::AssertionFailure()
             << "output stream " << o << " carries packets of no input stream";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tessor::testing
